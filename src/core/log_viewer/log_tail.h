#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Reading the end of a log file for display.
//
// The file is read backwards from its end in growing blocks until enough
// line ends have been seen, so the time and memory of a read depend on the
// lines wanted, not on the size of the file. The file is opened so that it
// can still be appended to or deleted meanwhile (Platform::openForReading).
// Blocking: call it on a worker.
namespace LogTail {

// The number of lines the viewer keeps.
constexpr int defaultLineCount = 200;
// At most this many bytes are read from the end of a file. When the wanted
// lines do not fit, the read starts at the first line end inside that window
// (or, for a single line longer than the window, at a character boundary).
constexpr qint64 defaultByteLimit = 4 * 1024 * 1024;

struct Result
{
    enum class Status {
        ok,
        notFound,  // no such file
        failed,    // unreadable, or what would be shown is not valid UTF-8
    };
    Status status = Status::failed;
    QStringList lines;       // in file order, at most the wanted count
    QDateTime lastModified;  // the file's time of last modification (ok only)
    QString error;           // a short reason, for anything but ok

    bool ok() const { return status == Status::ok; }
};

// The last `maxLines` lines of the file at `path`, decoded as UTF-8. A line
// ends at "\n", "\r\n" or a lone "\r"; a line end at the very end of the file
// gives no extra empty line, and an empty file gives no lines.
Result readLastLines(const QString &path, int maxLines = defaultLineCount,
                     qint64 maxBytes = defaultByteLimit);

// Splits decoded text into lines by the same rule.
QStringList splitLines(QStringView text);

} // namespace LogTail
