#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QHttpServer;

// Pages of the robot's web interface that offer files, as a real interface
// does: links with a download attribute to HTTP, data: and blob: addresses,
// in the top page, in frames of the same and of another origin, and in a
// nested frame; and a page that talks to the client's bridge itself.
//
//   /dl/                the top page: download links, a link without the
//                       attribute, a link to a missing file (404), the three
//                       frames below; counts the download messages that
//                       reach it (window.base64Messages, window.urlMessages)
//   /dl/frame           a frame page: a data: link, a link to
//                       /dl/file/frame-report.bin, and
//                       window.offerBlob(name, size, type) which builds a
//                       blob and calls click() on a download link to it;
//                       counts its blob fetches (window.blobFetches)
//   /dl/outer           a frame holding /dl/frame (a nested frame)
//   /dl/file/<name>     fileBytes(<name>) as application/octet-stream
//   /dl/missing/<name>  404 with a body
//   /status/<code>/<name>  an HTML page served with status <code>
//   /dl/bridge          calls the bridge while it is parsed:
//                       consoleLog("robot page ready") and then a download
//                       of /dl/file/bridge.bin named "bridge.bin"
//
// Blob content is patternBytes(size): byte i is (i * 7 + 3) mod 256.
namespace DownloadPages {

// `otherOrigin` gives "http://<host>:<second port>" for a request's host.
void addRoutes(QHttpServer &server, std::function<QString(const QString &host)> otherOrigin);

QByteArray fileBytes(const QString &name);
QByteArray patternBytes(qsizetype size);

} // namespace DownloadPages
