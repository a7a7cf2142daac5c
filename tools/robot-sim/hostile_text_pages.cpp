#include "hostile_text_pages.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

QHttpServerResponse html(const QString &title, const QString &body)
{
    const QString page = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + title.toHtmlEscaped()
        + u"</title></head><body><h1>"_s + title.toHtmlEscaped() + u"</h1>"_s + body + u"</body></html>"_s;
    return QHttpServerResponse("text/html; charset=utf-8", page.toUtf8());
}

} // namespace

namespace HostileTextPages {

void addRoutes(QHttpServer &server)
{
    server.route(u"/hostile/console-long"_s, [] {
        return html(u"Long console message"_s, uR"(<script>
console.error('x' + 'a'.repeat(120000) + '=');
console.warn('after the long one');
</script>)"_s);
    });

    server.route(u"/hostile/console-flood"_s, [](const QHttpServerRequest &request) {
        const QUrlQuery query(request.url());
        const QString start = query.hasQueryItem(u"lines"_s)
            ? u"window.addEventListener('load', () => flood(%1, %2, %3));"_s.arg(
                  query.queryItemValue(u"lines"_s).toInt())
                  .arg(std::max(1, query.queryItemValue(u"rate"_s).toInt()))
                  .arg(query.queryItemValue(u"long"_s) == u"1"_s ? u"true"_s : u"false"_s)
            : QString();
        return html(u"Console flood"_s, uR"(<script>
window.floodDone = false;
window.flood = function (lines, perSecond, longFirst) {
  if (longFirst) console.error('L' + 'b'.repeat(1024 * 1024 - 1));
  const perBatch = Math.max(1, Math.round(perSecond / 100));
  let n = 0;
  const started = performance.now();
  const timer = setInterval(() => {
    // Catch up with the clock: the rate holds even when a batch is late.
    const due = Math.min(lines, Math.ceil((performance.now() - started) / 1000 * perSecond) + perBatch);
    for (; n < due; n++) console.error('flood ' + n);
    if (n >= lines) { clearInterval(timer); window.floodDone = true; }
  }, 10);
};
)"_s + start + u"</script>"_s);
    });

    server.route(u"/hostile/saves"_s, [] {
        return html(u"Hostile saves"_s, uR"html(
<p><button id="saveAll" onclick="saveAll()">Save three files</button>
<button id="goWithCredentials" onclick="goWithCredentials()">Open an address with a password</button>
<a id="passwordLink" href="/hostile/password/secret.traj" download="secret.traj">A file behind a password</a>
<button id="longConsole" onclick="console.error('x' + 'a'.repeat(120000) + '='); console.warn('after the long one')">A long console message</button></p>
<script>
window.saveAll = function () {
  const save = (name, text) => kestrovaBridge.callHandler('downloadFile',
      'data:text/plain;base64,' + btoa(text), name);
  save('report\u202Efdp.exe', 'not a PDF');
  save('target.txt', 'the page wrote this');
  save('shortcut.url', '[InternetShortcut]\r\nURL=file://203.0.113.9/share\r\nIconFile=\\\\203.0.113.9\\share\\icon.ico\r\n');
};
window.goWithCredentials = function () {
  location.href = 'http://op:hunter9@' + location.host + '/hostile/plain?access_token=zz9tok&x=1';
};
</script>)html"_s);
    });

    server.route(u"/hostile/plain"_s, [] { return html(u"Plain"_s, u"<p>plain page</p>"_s); });

    server.route(u"/hostile/password/<arg>"_s, [](const QString &) {
        QHttpServerResponse response("text/plain", "who are you?", QHttpServerResponder::StatusCode::Unauthorized);
        response.addHeader("WWW-Authenticate", "Basic realm=\"robot\"");
        return response;
    });
}

} // namespace HostileTextPages
