// The check of an address typed by hand, against a reference written from
// its rule with plain ASCII digits: four parts of one to three digits with a
// value of 0-255, an optional ":" and a port of one to five digits with a
// value of 1-65535, nothing else. Any other digit (Arabic-Indic, full-width,
// ...) or any blank makes the text invalid. A valid text stands for the
// decimal values of its parts and port, whatever leading zeros it carries,
// and its canonical form has none and stands for the same address.
#include "core/connection/manual_address.h"
#include "support/fuzz_support.h"

#include <QRegularExpression>

#include <optional>

namespace {

// The decimal values of the parts and of the port (0 when none), when
// `text` follows the rule.
std::optional<QList<uint>> referenceValues(const QString &text)
{
    static const QRegularExpression pattern(
        u"\\A([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})(?::([0-9]{1,5}))?\\z"_qs);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QList<uint> values;
    for (int part = 1; part <= 5; ++part)
        values.append(match.captured(part).toUInt(nullptr, 10));
    for (int part = 0; part < 4; ++part) {
        if (values.at(part) > 255)
            return std::nullopt;
    }
    if (match.hasCaptured(5) && (values.at(4) < 1 || values.at(4) > 65535))
        return std::nullopt;
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression canonicalForm(
        u"\\A(?:(?:0|[1-9][0-9]{0,2})\\.){3}(?:0|[1-9][0-9]{0,2})(?::[1-9][0-9]{0,4})?\\z"_qs);
    for (const QString &text : {QString::fromUtf8(Fuzz::bytes(data, size)), Fuzz::utf16(data, size)}) {
        const ManualAddress::Verdict verdict = ManualAddress::check(text);
        if (text.isEmpty()) {
            Fuzz::require(verdict == ManualAddress::Verdict::empty, "nothing typed is empty");
            continue;
        }
        Fuzz::require(verdict != ManualAddress::Verdict::empty, "only nothing typed counts as nothing typed");
        const std::optional<QList<uint>> reference = referenceValues(text);
        const std::optional<ManualAddress::Address> address = ManualAddress::parse(text);
        Fuzz::require((verdict == ManualAddress::Verdict::valid) == reference.has_value(), "valid exactly by the rule");
        Fuzz::require(address.has_value() == reference.has_value(), "an address exactly for a valid text");
        if (!address)
            continue;
        const uint ipv4 = reference->at(0) << 24 | reference->at(1) << 16 | reference->at(2) << 8 | reference->at(3);
        Fuzz::require(address->ipv4 == ipv4, "every part read in decimal");
        Fuzz::require(address->port.value_or(0) == reference->at(4), "the port read in decimal");
        const QString canonical = address->text();
        Fuzz::require(canonicalForm.match(canonical).hasMatch(), "the canonical form has no leading zeros");
        Fuzz::require(ManualAddress::parse(canonical) == address, "the canonical form stands for the same address");
    }
    return 0;
}
