#include "core/connection/connection_url.h"

#include "core/connection/manual_address.h"
#include "core/logger/secret_filter.h"

#include <QUrl>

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
    QString host = address.sliced(hostStart, hostEnd - hostStart);
    // A dotted address with zero-padded parts ("192.168.001.020", as an older
    // history may hold) means its decimal values; the browser and the system
    // would read the padded parts as octal and reach another machine.
    if (const std::optional<ManualAddress::Address> typed = ManualAddress::parse(host))
        host = typed->text();
    if (!host.contains(u':'))
        host += u':' + QString::number(webInterfacePort);
    return scheme + address.left(hostStart) + host + address.mid(hostEnd);
}

QString compose(const QString &address, const QString &languageCode)
{
    const QString url = base(address);
    return url + (url.contains(u'?') ? u"&lang="_s : u"?lang="_s) + languageCode;
}

QString logText(const QUrl &address)
{
    return address.isEmpty() ? u"未知URL"_s : filterAddress(address.toString());
}

} // namespace ConnectionUrl
