#include "webview_harness.h"

#include "gui/app_frame.h"
#include "gui/pages/webview/robot_web_page.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/page.h"
#include "gui/widgets/page_stack.h"

#include <QCoreApplication>
#include <QTest>

WebViewHarness::WebViewHarness() = default;

WebViewHarness::~WebViewHarness()
{
    reset();
}

bool WebViewHarness::show(QSize size)
{
    m_frame = std::make_unique<AppFrame>();
    m_frame->resize(size);
    m_frame->show();
    if (!QTest::qWaitForWindowExposed(m_frame.get()))
        return false;
    m_home = new Page;
    m_frame->pageStack()->push(m_home);
    return true;
}

void WebViewHarness::reset()
{
    m_frame.reset();
    m_home = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

WebViewPage *WebViewHarness::open(WebViewPage *page)
{
    // As the program's wiring does.
    m_frame->pageStack()->removeWhenAsked(page);
    m_frame->pageStack()->push(page);
    return page;
}

WebViewPage *WebViewHarness::openLoaded(WebViewPage *page, int timeoutMs)
{
    open(page);
    return waitFor([page] { return page->isPageLoaded(); }, timeoutMs) ? page : nullptr;
}

QVariant WebViewHarness::evaluate(WebViewPage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->webPage()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!waitFor([&] { return done; }, 10000))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}
