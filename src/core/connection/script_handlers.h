#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class PageDownloads;

// The handlers the page scripts call through the bridge, by name.
namespace ScriptHandlers {

// "consoleLog", "downloadFile", "blobToBase64Handler", "blobDownloadFailed",
// in the order they are registered.
QStringList names();

// One call of a page script: "consoleLog" is logged here, the others go to
// the page's downloads, and so does "blobLinkLeftToEngine", the page
// scripts' own report of a blob: link they left to the engine (not one of
// the handlers a robot page calls). Unknown names, and every call once the
// page has left (its downloads are closed), do nothing.
void dispatch(const QString &handler, const QVariantList &args, PageDownloads &downloads);

// "WebView Console: " + the text, cut, filtered and rate-limited as
// PageConsoleLog writes it (one site for every page's bridge).
void consoleLog(const QVariantList &args);

} // namespace ScriptHandlers
