// The check of an address typed by hand, against a reference written from
// its rule with plain ASCII digits: four octets 0-255 (a third digit only
// after a leading 0 or 1, or as 200-255), an optional ":" and one to five
// digits, nothing else. Any other digit (Arabic-Indic, full-width, ...) or
// any blank makes the text invalid.
#include "core/connection/manual_address.h"
#include "support/fuzz_support.h"

#include <QRegularExpression>

namespace {

bool referenceValid(const QString &text)
{
    static const QString octet = QStringLiteral("(?:25[0-5]|2[0-4][0-9]|[01][0-9][0-9]|[0-9][0-9]?)");
    static const QRegularExpression pattern(u"\\A"_qs + octet + u"\\."_qs + octet + u"\\."_qs + octet + u"\\."_qs
                                            + octet + u"(?::[0-9]{1,5})?\\z"_qs);
    return pattern.match(text).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QString &text : {QString::fromUtf8(Fuzz::bytes(data, size)), Fuzz::utf16(data, size)}) {
        const ManualAddress::Verdict verdict = ManualAddress::check(text);
        if (text.isEmpty()) {
            Fuzz::require(verdict == ManualAddress::Verdict::empty, "nothing typed is empty");
            continue;
        }
        if (verdict == ManualAddress::Verdict::empty) {
            Fuzz::require(text.trimmed().isEmpty(), "only blanks can count as nothing typed");
            continue;
        }
        Fuzz::require((verdict == ManualAddress::Verdict::valid) == referenceValid(text),
                      "valid exactly by the rule");
    }
    return 0;
}
