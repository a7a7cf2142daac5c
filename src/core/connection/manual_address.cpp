#include "core/connection/manual_address.h"

#include <QRegularExpression>

namespace ManualAddress {

Verdict check(const QString &text)
{
    if (text.isEmpty())
        return Verdict::empty;
    static const QRegularExpression pattern(QStringLiteral(
        R"(^((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)(?::\d{1,5})?$)"));
    // The whole text must match: "$" alone would also accept a trailing
    // line break.
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || match.capturedLength() != text.size())
        return Verdict::invalid;
    return Verdict::valid;
}

} // namespace ManualAddress
