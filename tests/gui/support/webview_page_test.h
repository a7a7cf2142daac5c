#pragma once

#include "gui/pages/webview/webview_page.h"
#include "support/log_reader.h"
#include "support/wait_for.h"
#include "support/webview_harness.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class AppFrame;
class IconButton;
class Page;
class WebInterface;

// What the connection page's test programs share: the simulated robot's web
// interface on loopback, the program's frame with a first page, connection
// pages opened in it with real Qt WebEngine (run under Xvfb), the log of the
// test function, the downloads folder (emptied after every test function)
// and the calls that reached the page's bridge.
//
// A test class derives from it and declares its test functions as private
// slots; initTestCase(), init() and cleanup() are this class's own.
class WebViewPageTest : public QObject, protected TestLog
{
    Q_OBJECT

public:
    WebViewPageTest();
    ~WebViewPageTest() override;

protected:
    // How long a page may take to load, and any other step of a test.
    static constexpr int loadWait = 20000;

    // `pathAndQuery` on the simulated robot's web interface.
    QString address(const QString &pathAndQuery) const;
    // Opens a connection page for `url` (in the frame, as the program does),
    // with the presence channel `presence` if any.
    WebViewPage *open(const QString &url, const QString &version = QStringLiteral("7.6.0"),
                      const WebViewTimings &timings = WebViewTimings(), MqttManager *presence = nullptr);
    // Opens one for `pathAndQuery` on the robot and waits for its load; null
    // if it did not load within loadWait.
    WebViewPage *openLoaded(const QString &pathAndQuery, const QString &version = QStringLiteral("7.6.0"),
                            const WebViewTimings &timings = WebViewTimings());
    // Clicks the element with `id` in the page's main frame from a script.
    void click(WebViewPage *page, const QString &id);
    // Clicks the element with `id` with the mouse, as a user does.
    void userClick(WebViewPage *page, const QString &id);
    static QVariant evaluate(WebViewPage *page, const QString &script) { return WebViewHarness::evaluate(page, script); }
    // Tells the page that the application went to the background or came
    // back (cleanup() brings it back).
    void setApplicationActive(bool active);
    IconButton *button(WebViewPage *page, const QString &name);
    // Why the page's download strip is out of place: it belongs in the title
    // bar, clear of the web view, which keeps `viewSize`. Empty when it is
    // where it belongs.
    static QString stripMisplaced(WebViewPage *page, const QSize &viewSize);

    // The saved file's bytes; empty when there is none.
    QByteArray saved(const QString &relativePath) const;
    // Files in one download sub-folder.
    QStringList savedNames(const QString &subFolder) const;
    // Calls of the page's bridge that reached the host so far (recorded
    // from the first call on for that page).
    QList<QPair<QString, QVariantList>> &hostCalls(WebViewPage *page);
    // What hostCalls() recorded in this test function, also after the page
    // has gone.
    const QList<QPair<QString, QVariantList>> &recordedHostCalls() const { return m_hostCalls; }

    std::unique_ptr<WebInterface> m_robot;
    AppFrame *m_frame = nullptr;
    Page *m_home = nullptr;
    QString m_downloadsBase;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

private:
    WebViewHarness m_view;
    QList<QPair<QString, QVariantList>> m_hostCalls;
    bool m_madeInactive = false;
};
