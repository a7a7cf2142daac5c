#include "gui/pages/webview/page_permissions.h"

#include "core/connection/page_text.h"
#include "core/logger/logger_manager.h"

#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineRegisterProtocolHandlerRequest>

using namespace Qt::StringLiterals;

namespace {

QString featureName(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::Notifications:
        return u"notifications"_s;
    case QWebEnginePage::Geolocation:
        return u"geolocation"_s;
    case QWebEnginePage::MediaAudioCapture:
        return u"microphone"_s;
    case QWebEnginePage::MediaVideoCapture:
        return u"camera"_s;
    case QWebEnginePage::MediaAudioVideoCapture:
        return u"camera and microphone"_s;
    case QWebEnginePage::MouseLock:
        return u"pointer lock"_s;
    case QWebEnginePage::DesktopVideoCapture:
        return u"screen capture"_s;
    case QWebEnginePage::DesktopAudioVideoCapture:
        return u"screen and audio capture"_s;
    }
    return u"feature "_s + QString::number(int(feature));
}

QString originOf(const QUrl &url)
{
    return PageText::cut(url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                      | QUrl::StripTrailingSlash),
                         PageText::maxShortText);
}

} // namespace

PagePermissions::PagePermissions(QWebEnginePage *page)
    : QObject(page)
{
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this, page](const QUrl &origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                refused(featureName(feature), originOf(origin));
            });
    connect(page, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
        request.reject();
        refused(u"full screen"_s, originOf(request.origin()));
    });
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [this](QWebEngineRegisterProtocolHandlerRequest request) {
                request.reject();
                refused(u"protocol handler "_s + PageText::cut(request.scheme(), 64), originOf(request.origin()));
            });
    connect(page, &QWebEnginePage::fileSystemAccessRequested, this,
            [this](QWebEngineFileSystemAccessRequest request) {
                request.reject();
                refused(u"file system access"_s, originOf(request.origin()));
            });
    // Not accepted: nothing opens, and the page goes on where it is.
    connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        refused(u"new window"_s, originOf(request.requestedUrl()));
    });
}

void PagePermissions::refused(const QString &kind, const QString &origin)
{
    if (m_logged.contains(kind))
        return;
    m_logged.insert(kind);
    LoggerManager().warning(u"已拒绝页面的请求: "_s + kind + u", 来源: "_s + origin);
}
