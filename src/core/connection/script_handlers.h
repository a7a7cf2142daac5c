#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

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

// Why `handler` does not take `args`, or nothing when it does: an unknown
// handler, a count of arguments it does not take, an argument of a type it
// does not take (objects and arrays are taken by none), or more characters
// in all than it takes. `longArguments` gives the length of each text
// argument still on its way in slices (its place in `args` is empty).
//
// What each takes, in order: "consoleLog" at most one text (a number, true
// or false, or null stand for their text), at most maxConsoleCharacters;
// "downloadFile" an address and an optional name; "blobToBase64Handler"
// the content, its type and a name, exactly; "blobDownloadFailed" one text,
// at most maxReasonCharacters; "blobLinkLeftToEngine" an address, a name, a
// flag and a number, at most maxLinkReportCharacters. Names are at most
// maxNameCharacters, a type maxTypeCharacters; an address or a content at
// most SlicedCalls::maxCharacters.
std::optional<QString> refusal(const QString &handler, const QVariantList &args,
                               const QHash<int, qsizetype> &longArguments = {});

inline constexpr qsizetype maxHandlerNameLength = 64;
inline constexpr qsizetype maxConsoleCharacters = qsizetype(1) << 20;
inline constexpr qsizetype maxReasonCharacters = 64 * 1024;
inline constexpr qsizetype maxLinkReportCharacters = 16 * 1024;
inline constexpr qsizetype maxNameCharacters = 4 * 1024;
inline constexpr qsizetype maxTypeCharacters = 256;

} // namespace ScriptHandlers
