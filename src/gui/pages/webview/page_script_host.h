#pragma once

#include "core/connection/sliced_calls.h"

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
//
// A call with a text argument longer than one slice arrives as
// callStart(), its slices (callPart()) and callEnd() (see the bridge
// script), each a small message sent once the slices before it but one are
// taken, and is put together by SlicedCalls before
// it is reported as one call; a call that breaks the rules is dropped and
// logged as the warning "脚本桥分片调用无效，已丢弃: <reason>".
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
    // A call in slices: `longArguments` holds [index, length] pairs.
    Q_INVOKABLE void callStart(int id, const QString &handler, const QVariantList &args,
                               const QVariantList &longArguments);
    // True once the slice is taken (also when it drops its call): the page
    // sends its next slice on that answer.
    Q_INVOKABLE bool callPart(int id, int index, const QString &text);
    Q_INVOKABLE void callEnd(int id);

Q_SIGNALS:
    void called(const QString &handler, const QVariantList &args);

private:
    explicit PageScriptHost(QObject *parent);
    void dropSlicedCall(const QString &reason);

    SlicedCalls m_slicedCalls;
};
