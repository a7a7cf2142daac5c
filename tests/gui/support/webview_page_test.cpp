#include "webview_page_test.h"

#include "core/download/file_utils.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/download_progress_bar.h"
#include "gui/pages/webview/page_script_host.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_title_bar.h"
#include "web_interface.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

WebViewPageTest::WebViewPageTest() = default;

WebViewPageTest::~WebViewPageTest() = default;

void WebViewPageTest::initTestCase()
{
    m_robot = std::make_unique<WebInterface>();
    QString error;
    QVERIFY2(m_robot->listen(QHostAddress::LocalHost, 0, 0, &error), qPrintable(error));
    // No XDG downloads folder in the test's home: files go to ~/Downloads.
    QVERIFY(QDir::home().mkpath(u"Downloads"_s));
    m_downloadsBase = FileUtils::getDefaultDestinationDirectory().result();
    QVERIFY(m_downloadsBase.endsWith(u"/Downloads"_s));
}

void WebViewPageTest::init()
{
    restartLog();
    m_hostCalls.clear();
    QVERIFY(m_view.show(QSize(1024, 700)));
    m_frame = m_view.frame();
    m_home = m_view.home();
}

void WebViewPageTest::cleanup()
{
    if (m_madeInactive)
        setApplicationActive(true);
    m_view.reset();
    m_frame = nullptr;
    m_home = nullptr;
    QDir(m_downloadsBase).removeRecursively();
    QDir().mkpath(m_downloadsBase);
}

QString WebViewPageTest::address(const QString &pathAndQuery) const
{
    return u"http://127.0.0.1:%1%2"_s.arg(m_robot->port()).arg(pathAndQuery);
}

WebViewPage *WebViewPageTest::open(const QString &url, const QString &version, const WebViewTimings &timings,
                                   MqttManager *presence)
{
    return m_view.open(new WebViewPage(url, version, timings, presence));
}

WebViewPage *WebViewPageTest::openLoaded(const QString &pathAndQuery, const QString &version,
                                         const WebViewTimings &timings)
{
    return m_view.openLoaded(new WebViewPage(address(pathAndQuery), version, timings), loadWait);
}

void WebViewPageTest::click(WebViewPage *page, const QString &id)
{
    page->webPage()->runJavaScript(u"document.getElementById('%1').click()"_s.arg(id));
}

void WebViewPageTest::userClick(WebViewPage *page, const QString &id)
{
    const QVariantList box = evaluate(page, u"(() => { const r = document.getElementById('%1')"
                                            ".getBoundingClientRect(); return [r.x + r.width / 2, "
                                            "r.y + r.height / 2]; })()"_s.arg(id))
                                 .toList();
    QCOMPARE(box.size(), 2);
    const QPoint at(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()));
    QTest::mouseClick(page->webView()->focusProxy(), Qt::LeftButton, {}, at);
}

void WebViewPageTest::setApplicationActive(bool active)
{
    // Minimized, the window is away from the desktop and the page's leaves
    // wait (a window that only lost the focus is still seen: they do not).
    m_madeInactive = !active;
    if (active)
        m_frame->showNormal();
    else
        m_frame->showMinimized();
    QCoreApplication::processEvents();
}

IconButton *WebViewPageTest::button(WebViewPage *page, const QString &name)
{
    return page->findChild<IconButton *>(name);
}

QString WebViewPageTest::stripMisplaced(WebViewPage *page, const QSize &viewSize)
{
    const QWidget *strip = page->downloadProgress();
    if (!page->findChild<PageTitleBar *>()->isAncestorOf(strip))
        return u"the strip is not in the title bar"_s;
    if (page->webView()->size() != viewSize)
        return u"the web view was resized"_s;
    const QRect view(page->webView()->mapTo(page, QPoint(0, 0)), viewSize);
    if (QRect(strip->mapTo(page, QPoint(0, 0)), strip->size()).intersects(view))
        return u"the strip covers the web view"_s;
    return QString();
}

QByteArray WebViewPageTest::saved(const QString &relativePath) const
{
    QFile file(m_downloadsBase + u"/"_s + relativePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList WebViewPageTest::savedNames(const QString &subFolder) const
{
    return QDir(m_downloadsBase + u"/"_s + subFolder).entryList(QDir::Files);
}

QList<QPair<QString, QVariantList>> &WebViewPageTest::hostCalls(WebViewPage *page)
{
    auto *host = page->webPage()->findChild<PageScriptHost *>();
    if (host && !host->property("recorded").toBool()) {
        host->setProperty("recorded", true);
        connect(host, &PageScriptHost::called, this,
                [this](const QString &handler, const QVariantList &args) { m_hostCalls.append({handler, args}); });
    }
    return m_hostCalls;
}
