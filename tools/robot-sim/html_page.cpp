#include "html_page.h"

using namespace Qt::StringLiterals;

QHttpServerResponse htmlPage(const QString &title, const QString &body)
{
    const QString page = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + title.toHtmlEscaped()
        + u"</title></head><body>"_s + body + u"</body></html>"_s;
    return QHttpServerResponse("text/html; charset=utf-8", page.toUtf8());
}
