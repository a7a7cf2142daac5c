#include "core/connection/connection_url.h"

using namespace Qt::StringLiterals;

namespace ConnectionUrl {

QString base(const QString &address)
{
    const QString scheme = address.startsWith(u"http") ? QString() : u"http://"_s;
    // Whether a port is already there is decided on the host part alone:
    // after an "http://" and before any path, query or fragment. So an
    // "http://" address with a port of its own keeps that port (as a typed
    // address with a port does), and the port goes in front of a query
    // instead of being glued to its end.
    const qsizetype hostStart = address.startsWith(u"http://") ? 7 : 0;
    qsizetype hostEnd = address.size();
    for (const QChar end : {u'/', u'?', u'#'}) {
        const qsizetype at = address.indexOf(end, hostStart);
        if (at >= 0 && at < hostEnd)
            hostEnd = at;
    }
    if (QStringView(address).sliced(hostStart, hostEnd - hostStart).contains(u':'))
        return scheme + address;
    return scheme + address.left(hostEnd) + u':' + QString::number(webInterfacePort) + address.mid(hostEnd);
}

QString compose(const QString &address, const QString &languageCode)
{
    const QString url = base(address);
    return url + (url.contains(u'?') ? u"&lang="_s : u"?lang="_s) + languageCode;
}

} // namespace ConnectionUrl
