#include "core/connection/page_text.h"

#include "core/outside_text.h"

QString PageText::cut(const QString &text, qsizetype bound)
{
    return OutsideText::cut(text, bound);
}
