#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class QWebEnginePage;
class QWebEngineProfile;

// The host side of the page bridge: the object the top window's
// window.kestrovaBridge talks to over Qt WebChannel, in the page's own
// script world. Each callHandler(name, ...args) of the page arrives as
// called(name, args), in the order the page made the calls.
//
// Frames cannot reach the channel (it serves the top frame only); the page
// scripts relay their downloads to the top window, which calls the bridge.
class PageScriptHost : public QObject
{
    Q_OBJECT

public:
    // Registers a new host on `page`'s web channel (created here, owned by
    // the page). Set it before the page loads anything.
    static PageScriptHost *attachTo(QWebEnginePage *page);

    // Places the bridge and the download interceptor into `profile`'s script
    // collection, once per profile: a profile that has them already (by
    // name) is left as it is. The profile's collection, not the page's:
    // Qt 6.4 can lose a page's scripts when a page with frames reloads.
    static void installScripts(QWebEngineProfile *profile);
    // Places them into `page`'s own collection as well, once. Qt 6.4 gives a
    // renderer process that replaces an ended one (killed or crashed) none
    // of the profile's scripts, and scripts added to the profile later do
    // not reach it either; a page's own scripts do. (Scripts placed twice in
    // one document act once: the bridge defines itself once, and of two
    // interceptions only one acts on a download.)
    static void installScripts(QWebEnginePage *page);

    // Called by the page through the channel.
    Q_INVOKABLE void call(const QString &handler, const QVariantList &args);

Q_SIGNALS:
    void called(const QString &handler, const QVariantList &args);

private:
    explicit PageScriptHost(QObject *parent);
};
