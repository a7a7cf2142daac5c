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
//   /dl/blobs           blob links left to the browser: #blobLink for a
//                       user's click (prepareLink(name, size) points it at a
//                       new blob), offerBlob(name, size, revoke) which clicks
//                       a new link from a script and revokes the address
//                       right after when asked (both give the address), three
//                       frames of /dl/blobs/frame (#sameFrame, #otherFrame of
//                       the other origin, #sandboxFrame sandboxed without
//                       "allow-downloads") commanded through
//                       sendToFrame(id, {command, ...}) with their answers in
//                       window.frameAnswers, and saveThroughBridge(name, size)
//                       which hands a blob's Base64 content to
//                       "blobToBase64Handler" itself (window.bridgeCalled)
//   /dl/blobs/frame     the frame: the same #blobLink, offerBlob() and
//                       prepareLink(), commanded by messages ("ping",
//                       "offerBlob", "prepareLink") and answering its parent
//                       with {answer}
//
// Blob content is patternBytes(size): byte i is (i * 7 + 3) mod 256.
namespace DownloadPages {

// `otherOrigin` gives "http://<host>:<second port>" for a request's host.
void addRoutes(QHttpServer &server, std::function<QString(const QString &host)> otherOrigin);

QByteArray fileBytes(const QString &name);
QByteArray patternBytes(qsizetype size);
// The same bytes in JavaScript: a function patternBytes(size) giving a
// Uint8Array.
QString patternScript();

} // namespace DownloadPages
