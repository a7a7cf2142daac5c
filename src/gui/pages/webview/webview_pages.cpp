#include "gui/pages/webview/webview_pages.h"

#include "core/presence/connection_presence.h"
#include "gui/pages/webview/shared_gl_context.h"
#include "gui/pages/webview/webview_page.h"

#include <memory>

ConnectionPages webViewPages()
{
    ConnectionPages pages;
    pages.make = [](const ConnectionPageRequest &request) -> Page * {
        // The presence channel first: the broker is answering while the page
        // and its web view are being made.
        std::unique_ptr<MqttManager> presence(ConnectionPresence::start(request.presence, request.url));
        auto *page = new WebViewPage(request.url, request.version, request.timings, presence.release());
        page->setLogViewerAvailable(request.logViewerAvailable);
        if (request.showLogViewer)
            QObject::connect(page, &WebViewPage::logViewerRequested, page, request.showLogViewer);
        return page;
    };
    pages.prepare = &SharedGlContext::prepare;
    return pages;
}
