#include "download_pages.h"
#include "html_page.h"

#include <QCryptographicHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

QString hostOf(const QHttpServerRequest &request)
{
    const QString host = request.url().host();
    return host.isEmpty() ? u"127.0.0.1"_s : host;
}

const QString patternBytesScript = uR"(
  function patternBytes(size) {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i++) bytes[i] = (i * 7 + 3) & 255;
    return bytes;
  })"_s;

// Blobs of patternBytes() offered through links with a download attribute:
// offerBlob() clicks a new link from a script (and revokes the address right
// after the click when asked), prepareLink() points the page's #blobLink at
// a new blob for a user's click. Both give the blob's address.
const QString blobScript = uR"(
  function makeBlobUrl(size) {
    return URL.createObjectURL(new Blob([patternBytes(size)], { type: 'application/octet-stream' }));
  }
  window.offerBlob = function (name, size, revoke) {
    const link = document.createElement('a');
    link.href = makeBlobUrl(size);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    if (revoke) URL.revokeObjectURL(link.href);
    return link.href;
  };
  window.prepareLink = function (name, size) {
    const link = document.getElementById('blobLink');
    link.href = makeBlobUrl(size);
    link.download = name;
    return link.href;
  };)"_s;

} // namespace

QString DownloadPages::patternScript()
{
    return patternBytesScript;
}

QByteArray DownloadPages::patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 255);
    return bytes;
}

QByteArray DownloadPages::fileBytes(const QString &name)
{
    // Binary content that differs per name, every byte value included.
    QByteArray bytes = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    bytes.append(("file " + name.toUtf8() + "\r\n"));
    return bytes;
}

void DownloadPages::addRoutes(QHttpServer &server, std::function<QString(const QString &host)> otherOrigin)
{
    server.route(u"/dl/"_s, [otherOrigin](const QHttpServerRequest &request) {
        const QString other = otherOrigin(hostOf(request)) + u"/dl/frame"_s;
        return htmlPage(u"Downloads"_s, uR"(
<a id="httpLink" href="/dl/file/notes.bin" download="notes.bin">notes.bin</a>
<a id="iconLink" href="/dl/file/icon.bin" download="icon.bin"><b id="icon">[download]</b></a>
<a id="plainLink" href="/page2">second page</a>
<a id="missingLink" href="/dl/missing/gone.bin" download="gone.bin">gone.bin</a>
<a id="dataLink" href="data:image/png;base64,iVBORw0KGgpUT1A=" download="top.png">top.png</a>
<iframe id="sameFrame" src="/dl/frame" width="300" height="80"></iframe>
<iframe id="otherFrame" src=")"_s + other.toHtmlEscaped() + uR"(" width="300" height="80"></iframe>
<iframe id="outerFrame" src="/dl/outer" width="340" height="120"></iframe>
<script>
  window.base64Messages = 0;
  window.urlMessages = 0;
  window.addEventListener('message', (event) => {
    if (event.data && event.data.type === 'BRONTAVI_DOWNLOAD_BASE64') window.base64Messages++;
    if (event.data && event.data.type === 'BRONTAVI_DOWNLOAD') window.urlMessages++;
  });
</script>)"_s);
    });

    server.route(u"/dl/frame"_s, [] {
        return htmlPage(u"Download frame"_s, uR"(
<a id="dataLink" href="data:application/octet-stream;base64,AAEC/f7/RlJBTUU=" download="frame-data.bin">frame-data.bin</a>
<a id="fileLink" href="/dl/file/frame-report.bin" download="frame-report.bin">frame-report.bin</a>
<script>)"_s + patternBytesScript + uR"(
  window.blobFetches = 0;
  const fetchOriginal = window.fetch;
  window.fetch = function (address) {
    if (String(address).startsWith('blob:')) window.blobFetches++;
    return fetchOriginal.apply(this, arguments);
  };
  // Commands from the test through the top page, which cannot script a
  // frame of another origin directly.
  window.addEventListener('message', (event) => {
    const command = event.data && event.data.command;
    if (command === 'offerBlob') window.offerBlob(event.data.name, event.data.size);
    if (command === 'clickDataLink') document.getElementById('dataLink').click();
  });
  window.offerBlob = function (name, size, type) {
    const blob = new Blob([patternBytes(size)], { type: type || 'application/octet-stream' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
  };
</script>)"_s);
    });

    server.route(u"/dl/outer"_s, [] {
        return htmlPage(u"Outer frame"_s, uR"(<iframe id="innerFrame" src="/dl/frame" width="320" height="80"></iframe>
<script>
  window.addEventListener('message', (event) => {
    if (event.data && event.data.command === 'forward')
      document.getElementById(event.data.frame).contentWindow.postMessage(event.data.message, '*');
  });
</script>)"_s);
    });

    // Pages served with an error status and a body, the port-error pages
    // among them: "/status/<code>/page", "/status/<code>/subPortError".
    server.route(u"/status/<arg>/<arg>"_s, [](int code, const QString &name) {
        return QHttpServerResponse("text/html; charset=utf-8",
                                   ("<!DOCTYPE html><html><body><h1>Status " + QByteArray::number(code) + "</h1><p>"
                                    + name.toHtmlEscaped().toUtf8() + "</p></body></html>"),
                                   QHttpServerResponder::StatusCode(code));
    });

    server.route(u"/dl/file/<arg>"_s, [](const QString &name) {
        return QHttpServerResponse("application/octet-stream", fileBytes(name));
    });

    server.route(u"/dl/missing/<arg>"_s, [](const QString &) {
        return QHttpServerResponse("text/html", "<h1>Not found</h1>", QHttpServerResponder::StatusCode::NotFound);
    });

    server.route(u"/dl/bridge"_s, [] {
        return htmlPage(u"Bridge"_s, uR"(<p>robot page</p>
<script>
  kestrovaBridge.callHandler('consoleLog', 'robot page ready');
  kestrovaBridge.callHandler('downloadFile', location.origin + '/dl/file/bridge.bin', 'bridge.bin');
</script>)"_s);
    });

    // Blob links left to the browser: a link the user clicks, links a script
    // clicks (optionally revoking the address right after the click), three
    // frames that do the same (this origin, the other origin, and a frame
    // sandboxed without "allow-downloads"), and a page that hands content to
    // the client itself through the bridge.
    server.route(u"/dl/blobs"_s, [otherOrigin](const QHttpServerRequest &request) {
        const QString other = otherOrigin(hostOf(request)) + u"/dl/blobs/frame"_s;
        return htmlPage(u"Blob downloads"_s, uR"(
<a id="blobLink" download="user.bin" style="display:block;position:absolute;left:10px;top:10px;width:160px;height:30px">user.bin</a>
<iframe id="sameFrame" src="/dl/blobs/frame" style="position:absolute;left:10px;top:60px;border:0" width="300" height="80"></iframe>
<iframe id="otherFrame" src=")"_s + other.toHtmlEscaped() + uR"(" style="position:absolute;left:320px;top:60px;border:0" width="300" height="80"></iframe>
<iframe id="sandboxFrame" sandbox="allow-scripts allow-same-origin" src="/dl/blobs/frame" style="position:absolute;left:10px;top:160px;border:0" width="300" height="80"></iframe>
<script>)"_s + patternBytesScript + blobScript + uR"(
  // Answers of the frames (the addresses of the blobs they offer).
  window.frameAnswers = [];
  window.addEventListener('message', (event) => {
    if (event.data && event.data.answer) window.frameAnswers.push(event.data.answer);
  });
  window.sendToFrame = function (frameId, message) {
    document.getElementById(frameId).contentWindow.postMessage(message, '*');
  };
  // Reads a blob of `size` bytes as a data URL and hands its Base64
  // content to the client, as a page that calls the handler itself does.
  window.saveThroughBridge = function (name, size) {
    const blob = new Blob([patternBytes(size)], { type: 'application/octet-stream' });
    const reader = new FileReader();
    reader.onload = () => {
      const result = String(reader.result);
      window.kestrovaBridge.callHandler('blobToBase64Handler', result.substring(result.indexOf(',') + 1),
                                        blob.type, name);
      window.bridgeCalled = true;
    };
    reader.readAsDataURL(blob);
  };
</script>)"_s);
    });

    server.route(u"/dl/blobs/frame"_s, [] {
        return htmlPage(u"Blob frame"_s, uR"(
<a id="blobLink" download="frame-user.bin" style="display:block;position:absolute;left:10px;top:10px;width:160px;height:30px">frame-user.bin</a>
<script>)"_s + patternBytesScript + blobScript + uR"(
  // Commands from the test through the top page; the answer is the blob's
  // address.
  window.addEventListener('message', (event) => {
    const data = event.data || {};
    let answer = null;
    if (data.command === 'ping') answer = 'ready';
    if (data.command === 'offerBlob') answer = window.offerBlob(data.name, data.size, data.revoke);
    if (data.command === 'prepareLink') answer = window.prepareLink(data.name, data.size);
    if (answer) window.parent.postMessage({ answer: answer }, '*');
  });
</script>)"_s);
    });

    // A page that offers a blob of `size` bytes (for the benchmark):
    // window.offerTopBlob() clicks a download link to it in the top page;
    // window.blobUrl is the blob's address. watchFrames() starts timing the
    // page's animation frames; stopWatchingFrames() gives the longest gap
    // between two of them (or since the last one) in milliseconds: how long
    // the page's main thread was held.
    server.route(u"/dl/big"_s, [](const QHttpServerRequest &request) {
        const QString size = request.query().queryItemValue(u"size"_s);
        return htmlPage(u"Big blob"_s, u"<script>"_s + patternBytesScript + uR"(
  window.blobUrl = URL.createObjectURL(new Blob([patternBytes()"_s + QString::number(size.toLongLong()) + uR"()], { type: 'application/octet-stream' }));
  window.offerTopBlob = function (name) {
    const link = document.createElement('a');
    link.href = window.blobUrl;
    link.download = name;
    document.body.appendChild(link);
    link.click();
  };
  const frames = { watching: false, last: 0, longest: 0 };
  window.watchFrames = function () {
    frames.watching = true;
    frames.last = performance.now();
    frames.longest = 0;
    requestAnimationFrame(function tick() {
      const now = performance.now();
      frames.longest = Math.max(frames.longest, now - frames.last);
      frames.last = now;
      if (frames.watching) requestAnimationFrame(tick);
    });
  };
  window.stopWatchingFrames = function () {
    frames.watching = false;
    return Math.max(frames.longest, performance.now() - frames.last);
  };
</script>)"_s);
    });
}
