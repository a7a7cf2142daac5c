#pragma once

#include "platform/platform.h"

#include <QString>

// The rules that turn a name offered by a page or an address into the name
// a download is saved under. Thread-safe pure functions.
class DownloadFileName
{
public:
    DownloadFileName() = delete;

    // What follows the last "/" or "\", without a leading drive prefix
    // ("C:name" gives "name").
    static QString lastComponent(const QString &name);

    // `name` made safe to create inside one folder on Windows as well as on
    // Linux, and honest about what it is:
    //  - control characters (C0, DEL, C1), the line and paragraph
    //    separators and < > : " | ? * become "_";
    //  - Unicode format characters are removed: bidirectional overrides,
    //    embeddings, isolates and marks, zero-width characters and the like
    //    ("report\u202Efdp.exe" would show as "reportexe.pdf");
    //  - trailing dots and blanks are removed;
    //  - a reserved device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, also
    //    with an extension such as "nul.txt") gets a "_" in front;
    //  - a name Explorer reads and acts on when it shows the folder (one
    //    ending in ".lnk", ".url", ".scf", ".library-ms" or
    //    ".searchConnector-ms", or the name "desktop.ini", in any case) gets
    //    harmlessEnding behind it: "manual.lnk" is saved as
    //    "manual.lnk.download", a file Explorer shows and does not act on.
    // Returns an empty text when nothing is left (".", "..", "").
    static QString cleaned(const QString &name);

    // lastComponent() then cleaned(); when that leaves nothing, `fallback`.
    static QString forSaving(const QString &name, const QString &fallback);

    // The limit fitted() keeps to: UTF-16 units, UTF-8 bytes, or both
    // (Platform::fileNameLimit() says what a folder's file system takes).
    using Limit = Platform::FileNameLimit;
    // `name` (a cleaned one) shortened to `limit`, keeping its ending (the
    // part from its last dot, when that is at most maxKeptEnding
    // characters): on Windows within 255 UTF-16 units and the whole path
    // within 259, on Linux within 255 bytes of UTF-8. What is cut off is
    // whole user-visible characters off the end of the part before the
    // ending: no surrogate pair is split and no combining mark is parted
    // from its letter. The dots and blanks the cut leaves at its end go as
    // well ("_" when nothing is left); a name that is then a reserved device
    // name gets its "_" in front as cleaned() gives it.
    static QString fitted(const QString &name, const Limit &limit);

    static inline const QString harmlessEnding = QStringLiteral(".download");
    static constexpr qsizetype maxKeptEnding = 32;
};
