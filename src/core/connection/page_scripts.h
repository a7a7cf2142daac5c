#pragma once

#include <QString>

// The scripts the connection page places into the robot's web interface, as
// program texts (kept as resources beside this file):
//
//  - downloadInterceptor(): injected at document start into every document,
//    main frame and frames of any origin, in the page's own script world.
//    Links with a download attribute to HTTP(S) or data: addresses, clicked
//    by the user or by a script's click(), go to the host: from the top
//    window through the bridge ("downloadFile"), from a frame as a
//    "BRONTAVI_DOWNLOAD" window message to its parent, which frames relay
//    upwards. Links to blob: addresses are left to the engine, which saves
//    the blob itself; the host is told of each such link
//    ("blobLinkLeftToEngine", from a frame the "BRONTAVI_BLOB_LINK" message),
//    so that it can fall back on the blob reader. Beyond the ten a second
//    the engine takes from one document, a blob link is read in its own
//    document and handed over as Base64 ("blobToBase64Handler", from a frame
//    "BRONTAVI_DOWNLOAD_BASE64"). "BRONTAVI_DOWNLOAD_BASE64"
//    messages that a frame posts are relayed as before.
//  - iframeInjector(): run in the top window after every finished load. Adds
//    the top window's relay of those messages (once per document, marker
//    `_postMessageListenerAdded`) and places the interception into every
//    same-origin frame (once per frame window, marker
//    `_downloadInterceptorInjected`), also into frames added later.
//  - blobReader(): reads a blob: address in the top window (one a page hands
//    to "downloadFile", or a link the engine reported no download for) and
//    answers "blobToBase64Handler" or "blobDownloadFailed".
//  - bridge(): defines window.kestrovaBridge in every top document from its
//    creation; callHandler(name, ...args) reaches the host handler `name`
//    with the arguments as one list, queued until the channel is ready; a
//    long text argument travels in slices (see SlicedCalls). Each message
//    names its document (PageScriptHost keeps calls per document); a call
//    with more than eight arguments, or one that is not a text, a number,
//    true/false or null, is refused in the page.
//
// Each script is one function expression that runs at once and defines no
// global name beyond the bridge.
namespace PageScripts {

// The page-visible name of the bridge object on the top window.
inline constexpr char16_t bridgeName[] = u"kestrovaBridge";
// The name the host object is registered under on the web channel.
inline constexpr char16_t hostObjectName[] = u"kestrovaHost";

// sendToHost and handleDownload for the window named "{{WIN}}". Both
// scripts below also share the link interception (a replaced anchor click()
// and a capture-phase click listener), kept beside it for "{{WIN}}" too.
QString downloadHelpersTemplate();
QString downloadInterceptor();
QString iframeInjector();

// The blob reader with "{{BLOB_URL}}" and "{{FILENAME}}" in it.
QString blobReaderTemplate();
// The blob reader for one address and file name, each escaped with
// singleQuotedContent(). Both are put in in one pass, so text of one value
// that looks like the other placeholder stays as it is.
QString blobReader(const QString &blobUrl, const QString &filename);

// `text` as the content of a single-quoted JavaScript string literal: the
// result is plain ASCII; backslash and quotes are escaped, every control
// character, every character outside ASCII (U+2028/U+2029 and lone
// surrogates included) and "<" become \uXXXX, so nothing in it can end the
// literal, the script or the surrounding markup.
QString singleQuotedContent(const QString &text);

// The bridge script around Qt's web channel client `webChannelClient` (the
// text of qwebchannel.js).
QString bridge(const QString &webChannelClient);

} // namespace PageScripts
