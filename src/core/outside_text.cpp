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

} // namespace OutsideText
