#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QWebEnginePage;

// Answers what a robot's page asks of the browser beyond its own view, all
// with no: the permission requests (notifications, geolocation, camera and
// microphone, pointer lock, screen capture) are answered "denied"
// explicitly, full screen, protocol handlers and file system access are
// rejected, and new windows (window.open(), target="_blank") open nothing.
// Each kind is logged once per page, with the origin that asked.
//
// The engine of Qt 6.4 asks nothing for reading the clipboard or for MIDI:
// it refuses both by itself (the page's settings allow no clipboard access).
class PagePermissions : public QObject
{
    Q_OBJECT

public:
    explicit PagePermissions(QWebEnginePage *page);

private:
    void refused(const QString &kind, const QString &origin);

    QSet<QString> m_logged;
};
