#pragma once

#include <QHttpServer>
#include <QHostAddress>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

class DemoPages;
class HostilePages;
class QHttpServerResponder;

// The robot controller's web interface (HTTP, port 5613 on a real robot),
// as far as the client relies on it. Every page shows the `lang` parameter
// it was opened with.
//
// It has two page sets for its home page "/": the test pages below (the
// default), or the demo interface (DemoPages), which looks and works like a
// controller's own pages. Every page of both is served either way.
//
//   /                 the test pages: links to every page below (and to the
//                     index of the misbehaving ones), a frame of
//                     this origin and one of the second origin, the alarm
//                     event stream, robot data-file links, a download link
//   /page2            a second page of the interface (history)
//   /frame            a frame page; it names the origin it was served from
//   /never            a page that never finishes loading
//   /subPortError     the interface's port-error pages; also served under
//   /reqPortError     "/reqPortError/detail", which is not one
//   /alarm_sse        the alarm event stream; it fails (503)
//   /files/<name>     a file of any name: "robot file <name>\n", as text
//   /attachment/<name>  the same as an attachment (the browser downloads it)
//   /console          writes console log, info, debug, warning and error
//                     messages, some holding "password=...&..."
//   /loop             loops forever in a script once it has loaded (with
//                     "?once": only the first time in a browser profile)
//   /touch            reports whether it receives touch or mouse input
//   /redirect-loop    redirects to itself without end
//   /reset            reads the request and resets the connection (TCP RST)
//   /empty            reads the request and closes the connection without
//                     a byte of answer
//   /invalid          answers bytes that are no HTTP response, then closes
//   /cut              announces a page of 4096 bytes, sends part of it and
//                     closes the connection
//                     (these four with "?times=N": only the first N requests
//                     for the same address fail, the next ones get a page)
//   /dl/...           pages that offer files (see DownloadPages)
//   /hostile/...      pages that misbehave (see HostilePages)
//   /answer           where the home page reports its user's answer (see
//                     HomeOptions)
//   /ui/, /api/...    the demo interface (see DemoPages)
//
// The second origin is the same server on a second port.
class WebInterface : public QObject
{
    Q_OBJECT

public:
    explicit WebInterface(QObject *parent = nullptr);
    ~WebInterface() override;

    // How the home page "/" behaves, to play robots whose interface does
    // what ours does not: answer with an error status (and its usual body),
    // or ask its user with confirm() once it has loaded and then request
    // "/answer?value=true|false". With `remembers`, it keeps a login as a
    // real interface does: it sets a persistent cookie "robotLogin" (one
    // day) and a local-storage item "robotNote", both "t" + the number of
    // the request, and reports what the browser brought along first, as
    // "/remembered?cookie=<Cookie header>&storage=<robotNote>&set=<value>".
    struct HomeOptions
    {
        int status = 200;
        QString asks;
        bool remembers = false;
    };
    void setHomeOptions(const HomeOptions &options) { m_home = options; }

    // What "/" serves: the test pages (HomeOptions apply to them) or the
    // demo interface's home page.
    enum class PageSet { test, demo };
    void setPageSet(PageSet pages) { m_pageSet = pages; }
    PageSet pageSet() const { return m_pageSet; }
    // The demo interface, to tell it who its robots are.
    DemoPages &demoPages() { return *m_demo; }

    // Listens on `address` at `port` (the interface) and `secondPort` (the
    // other origin for frames); 0 picks free ports. Returns false with
    // `error` set when a port cannot be bound. May be called for several
    // addresses with the same ports.
    bool listen(const QHostAddress &address, quint16 port, quint16 secondPort, QString *error = nullptr);

    // The ports bound by the last successful listen().
    quint16 port() const { return m_port; }
    quint16 secondPort() const { return m_secondPort; }

    // How many requests for `path` (without query) were answered or held.
    int requestCount(const QString &path) const { return m_requests.value(path); }

    static constexpr quint16 defaultPort = 5613;
    static constexpr quint16 defaultSecondPort = 5614;

Q_SIGNALS:
    // Every request, with its path and query, as it arrives.
    void requestReceived(const QUrl &url);

private:
    void addRoutes();
    void noteRequest(const QHttpServerRequest &request);

    QHttpServer m_server;
    std::unique_ptr<DemoPages> m_demo;
    HostilePages *m_hostile;
    HomeOptions m_home;
    PageSet m_pageSet = PageSet::test;
    quint16 m_port = 0;
    quint16 m_secondPort = 0;
    // Requests that are never answered (the page that never finishes).
    QList<std::shared_ptr<QHttpServerResponder>> m_held;
    QHash<QString, int> m_requests;
    int m_logins = 0;
    // Failed requests by address, for "?times=N".
    QHash<QString, int> m_failures;
};
