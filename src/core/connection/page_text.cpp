#include "core/connection/page_text.h"

using namespace Qt::StringLiterals;

QString PageText::cut(const QString &text, qsizetype bound)
{
    if (text.size() <= bound)
        return text;
    qsizetype kept = qMax<qsizetype>(bound, 0);
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + u"… ("_s + QString::number(text.size() - kept) + u" more characters)"_s;
}
