#include "gui/pages/webview/webview_pages.h"

#include "gui/pages/webview/shared_gl_context.h"
#include "gui/pages/webview/webview_page.h"

ConnectionPages webViewPages()
{
    ConnectionPages pages;
    pages.make = [](const ConnectionPageRequest &request) -> Page * {
        // A request made by hand may come without one: a bare connection.
        auto *page = new WebViewPage(request.connection ? request.connection
                                                        : new RobotConnection({request.url, request.version, {}}, {}));
        page->setLogViewerAvailable(request.logViewerAvailable);
        if (request.showLogViewer)
            QObject::connect(page, &WebViewPage::logViewerRequested, page, request.showLogViewer);
        return page;
    };
    pages.prepare = &SharedGlContext::prepare;
    pages.holdsConnection = true;
    return pages;
}
