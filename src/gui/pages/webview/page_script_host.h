#pragma once

#include "core/connection/repeated_warning.h"
#include "core/connection/sliced_calls.h"

#include <QObject>
#include <QString>
#include <QStringList>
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
// it is reported as one call; a call that breaks the rules is dropped with
// a warning.
//
// Every message names the document that sent it. The calls under way belong
// to the document heard from last: when another one speaks (a reload, a
// navigation, a new renderer), the calls of the one before are dropped with
// their memory (logged with their count),
// and its later messages are ignored; so are they all once documentGone()
// says that the renderer ended.
//
// A call whose arguments are not what its handler takes (their count,
// types and total size; ScriptHandlers::refusal()), or that the bridge
// refused in the page, is refused with a warning naming the handler and the
// reason (a few a second in full, the rest counted).
// A sliced call dropped on its way is reported by callLost(), so that the
// user can be told that the page could not hand its file over.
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

    // Called by the page through the channel; `document` names the sender.
    Q_INVOKABLE void documentReady(const QString &document);
    Q_INVOKABLE void call(const QString &document, const QString &handler, const QVariantList &args);
    // A call in slices: `longArguments` holds [index, length] pairs.
    Q_INVOKABLE void callStart(const QString &document, int id, const QString &handler, const QVariantList &args,
                               const QVariantList &longArguments);
    // True once the slice is taken (also when it drops its call): the page
    // sends its next slice on that answer.
    Q_INVOKABLE bool callPart(const QString &document, int id, int index, const QString &text);
    Q_INVOKABLE void callEnd(const QString &document, int id);
    // The bridge refused a call in the page.
    Q_INVOKABLE void refused(const QString &document, const QString &handler, const QString &reason);

    // The page's renderer ended: its documents are gone.
    void documentGone();

    // What the calls under way hold.
    int slicedCallsUnderWay() const { return m_slicedCalls.callsUnderWay(); }
    qsizetype charactersHeld() const { return m_slicedCalls.charactersHeld(); }

    // The longest document name taken.
    static constexpr qsizetype maxDocumentNameLength = 32;
    // How many documents that spoke before are remembered, so that a late
    // message of theirs is not taken for a new document's.
    static constexpr qsizetype rememberedDocuments = 16;

Q_SIGNALS:
    void called(const QString &handler, const QVariantList &args);
    // A sliced call of `handler` was dropped on its way.
    void callLost(const QString &handler);

private:
    explicit PageScriptHost(QObject *parent);
    // Whether a message of `document` is taken: it comes from the document
    // heard from last or from a new one (which the calls of the one before
    // make way for).
    bool fromCurrentDocument(const QString &document);
    void dropCallsOfDocument();
    void dropSlicedCall(const QString &handler, const QString &reason);
    void refuse(const QString &handler, const QString &reason);

    SlicedCalls m_slicedCalls;
    QString m_document;
    QStringList m_pastDocuments;
    RepeatedWarning m_refusals;
};
