#include "web_interface.h"

#include "demo_pages.h"
#include "download_pages.h"
#include "hostile_pages.h"
#include "hostile_text_pages.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrlQuery>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString langOf(const QHttpServerRequest &request)
{
    return request.query().queryItemValue(u"lang"_s, QUrl::FullyDecoded);
}

// One page of the interface with the `lang` parameter shown at its top.
QHttpServerResponse page(const QHttpServerRequest &request, const QString &title, const QString &body,
                         QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok)
{
    const QString html = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + escaped(title)
        + u"</title><meta name=\"viewport\" content=\"width=device-width\"></head><body>"
          "<p>lang: <span id=\"lang\">"_s
        + escaped(langOf(request)) + u"</span></p><h1>"_s + escaped(title) + u"</h1>"_s + body
        + u"</body></html>"_s;
    return QHttpServerResponse("text/html; charset=utf-8", html.toUtf8(), status);
}

// `text` as a JavaScript string literal that is safe inside a <script>.
QString scriptLiteral(const QString &text)
{
    QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    literal = literal.mid(1, literal.size() - 2);
    return literal.replace(u"<"_s, u"\\u003c"_s);
}

QString hostOf(const QHttpServerRequest &request)
{
    const QString host = request.url().host();
    return host.isEmpty() ? u"127.0.0.1"_s : host;
}

// Ends the connection with a reset (RST) instead of an orderly close: a
// zero linger time makes the close drop what is unsent and reset.
void resetConnection(QTcpSocket *socket)
{
#if defined(Q_OS_UNIX)
    const linger immediately{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
#endif
    socket->abort();
}

} // namespace

WebInterface::WebInterface(QObject *parent)
    : QObject(parent)
    , m_demo(std::make_unique<DemoPages>(m_server, [this](const QHttpServerRequest &request) { noteRequest(request); }))
    , m_hostile(new HostilePages(this))
{
    addRoutes();
}

WebInterface::~WebInterface() = default;

bool WebInterface::listen(const QHostAddress &address, quint16 port, quint16 secondPort, QString *error)
{
    const quint16 first = m_server.listen(address, port);
    if (first == 0) {
        if (error)
            *error = u"cannot listen on %1:%2"_s.arg(address.toString()).arg(port);
        return false;
    }
    const quint16 second = m_server.listen(address, secondPort);
    if (second == 0) {
        if (error)
            *error = u"cannot listen on %1:%2"_s.arg(address.toString()).arg(secondPort);
        return false;
    }
    m_port = first;
    m_secondPort = second;
    return true;
}

// Requests answered through a responder are counted here; the server's
// after-request hook sees only those answered with a response.
void WebInterface::noteRequest(const QHttpServerRequest &request)
{
    ++m_requests[request.url().path()];
    Q_EMIT requestReceived(request.url());
}

void WebInterface::addRoutes()
{
    m_server.afterRequest([this](QHttpServerResponse &&response, const QHttpServerRequest &request) {
        noteRequest(request);
        return std::move(response);
    });

    m_server.route(u"/"_s, [this](const QHttpServerRequest &request) {
        if (m_pageSet == PageSet::demo)
            return m_demo->home(request);
        const QString lang = langOf(request);
        const QString other = u"http://%1:%2/frame?lang=%3"_s.arg(hostOf(request)).arg(m_secondPort).arg(lang);
        QString body = uR"(<nav>
<a id="page2" href="/page2">Second page</a>
<a id="never" href="/never">Never finishes</a>
<a id="subPortError" href="/subPortError">subPortError</a>
<a id="reqPortError" href="/reqPortError">reqPortError</a>
<a id="reqPortErrorDetail" href="/reqPortError/detail">reqPortError/detail</a>
<a id="console" href="/console">Console</a>
<a id="loop" href="/loop">Endless script</a>
<a id="touch" href="/touch">Touch or mouse</a>
<a id="redirectLoop" href="/redirect-loop">Redirect loop</a>
<a id="downloads" href="/dl/">Downloads</a>
<a id="hostile" href="/hostile/saves">Hostile saves</a>
<a id="misbehaving" href="/hostile/">Misbehaving pages</a>
</nav>
<h2>Robot files</h2>
<a id="brontaviData" href="/files/backup.brontavi_data">backup.brontavi_data</a>
<a id="brontaviImage" href="/files/system.brontavi_image">system.brontavi_image</a>
<a id="path" href="/files/weld.path">weld.path</a>
<a id="traj" href="/files/move.traj">move.traj</a>
<a id="trajUpper" href="/files/MOVE.TRAJ">MOVE.TRAJ</a>
<a id="download" href="/files/notes.txt" download="notes.txt">notes.txt (download)</a>
<a id="attachment" href="/attachment/report.csv">report.csv (attachment)</a>
<h2>Frames</h2>
<iframe id="sameOrigin" src="/frame?lang=)"_s + escaped(lang) + uR"(" width="300" height="60"></iframe>
<iframe id="otherOrigin" src=")"_s + escaped(other) + uR"(" width="300" height="60"></iframe>
<p id="alarm">alarm stream: connecting</p>
<script>
  const alarms = new EventSource('/alarm_sse');
  alarms.onerror = () => { document.getElementById('alarm').textContent = 'alarm stream: failed'; alarms.close(); };
</script>)"_s;
        // The page asks its user once it has loaded and reports the answer.
        if (!m_home.asks.isEmpty()) {
            body += uR"(<p id="answer">not asked</p>
<script>
  window.addEventListener('load', () => setTimeout(() => {
    const answer = confirm()"_s + scriptLiteral(m_home.asks) + uR"();
    document.getElementById('answer').textContent = 'answer: ' + answer;
    fetch('/answer?value=' + answer);
  }, 300));
</script>)"_s;
        }
        // A login kept in a cookie and in local storage, with what the
        // browser still had from the last visit reported first.
        QByteArray login;
        if (m_home.remembers) {
            login = "t" + QByteArray::number(++m_logins);
            body += u"<script>\n  const sent = "_s + scriptLiteral(QString::fromLatin1(request.value("Cookie")))
                + uR"(;
  const kept = localStorage.getItem('robotNote') || '';
  localStorage.setItem('robotNote', ')"_s + QString::fromLatin1(login) + uR"(');
  fetch('/remembered?cookie=' + encodeURIComponent(sent) + '&storage=' + encodeURIComponent(kept)
        + '&set=)"_s + QString::fromLatin1(login) + uR"(');
</script>)"_s;
        }
        QHttpServerResponse response =
            page(request, u"Robot controller"_s, body, QHttpServerResponder::StatusCode(m_home.status));
        if (!login.isEmpty())
            response.addHeader("Set-Cookie", "robotLogin=" + login + "; Max-Age=86400; Path=/");
        return response;
    });

    const auto noContent = [] { return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent); };
    m_server.route(u"/answer"_s, noContent);
    m_server.route(u"/remembered"_s, noContent);

    m_server.route(u"/page2"_s, [](const QHttpServerRequest &request) {
        return page(request, u"Second page"_s, u"<a id=\"home\" href=\"/\">Home</a>"_s);
    });

    m_server.route(u"/frame"_s, [](const QHttpServerRequest &request) {
        return page(request, u"Frame"_s,
                    u"<p id=\"origin\"></p><script>document.getElementById('origin').textContent = "
                    "location.origin;</script>"_s);
    });

    // The head of a page and then nothing more, on a connection kept open.
    m_server.route(u"/never"_s, [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        noteRequest(request);
        responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
        responder.writeHeader("Content-Type", "text/html; charset=utf-8");
        responder.writeHeader("Cache-Control", "no-store");
        responder.writeBody("<!DOCTYPE html><html><body><h1>Still loading</h1>");
        m_held.append(std::make_shared<QHttpServerResponder>(std::move(responder)));
    });

    const auto portError = [](const QHttpServerRequest &request) {
        return page(request, u"Port error"_s, u"<p>The controller's port is not available.</p>"_s);
    };
    m_server.route(u"/subPortError"_s, portError);
    m_server.route(u"/reqPortError"_s, portError);
    m_server.route(u"/reqPortError/detail"_s, portError);

    m_server.route(u"/alarm_sse"_s, [] {
        return QHttpServerResponse("text/plain", "alarm stream unavailable\n",
                                   QHttpServerResponder::StatusCode::ServiceUnavailable);
    });

    // Plain text, so that a file the client does not save opens in the view.
    m_server.route(u"/files/<arg>"_s, [](const QString &name) {
        return QHttpServerResponse("text/plain; charset=utf-8", (u"robot file "_s + name + u"\n"_s).toUtf8());
    });

    // A navigation that the browser turns into a download.
    m_server.route(u"/attachment/<arg>"_s, [](const QString &name) {
        QHttpServerResponse response("text/csv", "axis,position\n1,0.5\n");
        response.addHeader("Content-Disposition", (u"attachment; filename=\""_s + name + u"\""_s).toUtf8());
        return response;
    });

    m_server.route(u"/console"_s, [](const QHttpServerRequest &request) {
        return page(request, u"Console"_s, uR"(<script>
console.log('log line password=visible-log&user=op');
console.info('info line token=visible-info');
console.debug('debug line secret=visible-debug');
console.warn('login failed: user=op&password=hunter2&retry=1');
console.error('session token=abc123&secret=s3cr3t&mode=auto');
console.error('plain error without values');
</script>)"_s);
    });

    m_server.route(u"/loop"_s, [](const QHttpServerRequest &request) {
        return page(request, u"Endless script"_s,
                    u"<script>window.addEventListener('load', () => setTimeout(() => {"
                    // With "?once", only the first time in this browser profile.
                    " if (location.search.includes('once')) { if (localStorage.getItem('looped')) return;"
                    " localStorage.setItem('looped', '1'); }"
                    " for (;;) {} }, 300));</script>"_s);
    });

    m_server.route(u"/touch"_s, [](const QHttpServerRequest &request) {
        return page(request, u"Touch or mouse"_s, uR"(<div id="pad" style="position:fixed;left:0;top:0;width:100%;height:100%"></div>
<p id="input">input: none</p>
<script>
  window.inputLog = [];
  const note = (what) => { window.inputLog.push(what); document.getElementById('input').textContent = 'input: ' + what; };
  const pad = document.getElementById('pad');
  pad.addEventListener('pointerdown', (e) => note('pointerdown:' + e.pointerType));
  pad.addEventListener('touchstart', () => note('touchstart'));
  pad.addEventListener('touchend', () => note('touchend'));
  pad.addEventListener('click', (e) => note('click:' + (e.pointerType || 'unknown')));
</script>)"_s);
    });

    HostileTextPages::addRoutes(m_server);
    DownloadPages::addRoutes(m_server, [this](const QString &host) {
        return u"http://%1:%2"_s.arg(host).arg(m_secondPort);
    });
    m_hostile->addRoutes(m_server, [this](const QHttpServerRequest &request) { noteRequest(request); });

    // Servers that fail a request after reading it: the connection reset,
    // closed without an answer, answered with what is no HTTP, or cut short
    // in the middle of the page it announced.
    // With "?times=N" only the first N requests for that same address fail;
    // the next ones get a page.
    const auto failing = [this](void (*fail)(QTcpSocket *socket)) {
        return [this, fail](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            noteRequest(request);
            const int times = request.query().queryItemValue(u"times"_s).toInt();
            if (times > 0 && ++m_failures[request.url().toString()] > times) {
                responder.write(page(request, u"Recovered"_s, u"<p>The robot answers again.</p>"_s).data(),
                                "text/html; charset=utf-8");
                return;
            }
            if (QTcpSocket *socket = responder.socket())
                fail(socket);
        };
    };
    m_server.route(u"/reset"_s, failing(resetConnection));
    m_server.route(u"/empty"_s, failing([](QTcpSocket *socket) { socket->disconnectFromHost(); }));
    m_server.route(u"/invalid"_s, failing([](QTcpSocket *socket) {
        socket->write("KESTROVA ROBOT 0.1 NOT READY\r\n\r\n");
        socket->disconnectFromHost();
    }));
    m_server.route(u"/cut"_s, failing([](QTcpSocket *socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 4096\r\n"
                      "Cache-Control: no-store\r\n\r\n<!DOCTYPE html><html><body><h1>Cut short</h1>");
        socket->disconnectFromHost();
    }));

    m_server.route(u"/redirect-loop"_s, [] {
        QHttpServerResponse response(QHttpServerResponder::StatusCode::Found);
        response.addHeader("Location", "/redirect-loop");
        return response;
    });
}
