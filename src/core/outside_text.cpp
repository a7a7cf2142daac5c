#include "core/outside_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace OutsideText {

qsizetype keptLength(QStringView text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text.size();
    qsizetype kept = std::max<qsizetype>(maxLength, 0);
    // Not between the two halves of a surrogate pair.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate() && text.at(kept).isLowSurrogate())
        --kept;
    return kept;
}

QString leftOutNote(qsizetype leftOut)
{
    return leftOut > 0 ? u"… ("_s + QString::number(leftOut) + u" more characters)"_s : QString();
}

QString cut(QStringView text, qsizetype maxLength)
{
    const qsizetype kept = keptLength(text, maxLength);
    return text.first(kept).toString() + leftOutNote(text.size() - kept);
}

QString elide(QStringView text, qsizetype maxLength)
{
    const qsizetype kept = keptLength(text, maxLength);
    QString out = text.first(kept).toString();
    if (kept < text.size())
        out += u'…';
    return out;
}

QByteArray escapeOf(char16_t c)
{
    static constexpr char hex[] = "0123456789abcdef";
    if (c == u'\r')
        return QByteArrayLiteral("\\r");
    if (c == u'\t')
        return QByteArrayLiteral("\\t");
    QByteArray out;
    if (c < 0x100) {
        out = QByteArrayLiteral("\\x");
    } else {
        out = QByteArrayLiteral("\\u");
        out += hex[(c >> 12) & 0xF];
        out += hex[(c >> 8) & 0xF];
    }
    out += hex[(c >> 4) & 0xF];
    out += hex[c & 0xF];
    return out;
}

QString visible(QStringView text)
{
    QString out;
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isSteering(text.at(i).unicode()))
            continue;
        if (out.isEmpty())
            out.reserve(text.size() + 16);
        out += text.sliced(plainFrom, i - plainFrom);
        out += QLatin1StringView(escapeOf(text.at(i).unicode()));
        plainFrom = i + 1;
    }
    if (plainFrom == 0)
        return text.toString();
    out += text.sliced(plainFrom);
    return out;
}

} // namespace OutsideText
