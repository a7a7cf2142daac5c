// The log viewer's reader of the last lines of a file. The input gives the
// number of lines wanted, the byte window, how often the rest is repeated
// (to reach files larger than one read block) and the file's bytes.
// Property: when the window holds the whole file, the lines are exactly the
// last ones of splitting the whole decoded file; with a smaller window they
// are still its last lines, only the first may be cut at its start.
#include "core/log_viewer/log_tail.h"
#include "support/fuzz_support.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("20240506.log"));

    const int maxLines = 1 + data[0] % 40;
    const bool wholeWindow = data[1] % 2 == 0;
    const int repeats = 1 + data[2] % 24;
    const QByteArray unit = Fuzz::bytes(data + 3, size - 3);
    const QByteArray content = unit.repeated(repeats);
    const qint64 maxBytes = wholeWindow ? content.size() + 1 : 1 + (qint64(data[1]) * 97) % (content.size() + 1);
    {
        QFile file(path);
        Fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the fuzz file can be written");
        file.write(content);
    }

    const LogTail::Result result = LogTail::readLastLines(path, maxLines, maxBytes);

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(content);
    const QStringList all = LogTail::splitLines(decoded);
    const bool valid = !decoder.hasError();
    if (!result.ok()) {
        Fuzz::require(result.status == LogTail::Result::Status::failed, "the file exists");
        Fuzz::require(!valid || !wholeWindow, "a valid file is read");
        Fuzz::require(!result.error.isEmpty(), "a failure says why");
        return 0;
    }
    Fuzz::require(result.lines.size() <= maxLines, "no more lines than wanted");
    if (!valid)
        return 0;
    if (wholeWindow) {
        Fuzz::require(result.lines == all.mid(qMax<qsizetype>(0, all.size() - maxLines)),
                      "the last lines of the whole file");
        return 0;
    }
    // A smaller window: the same last lines, the first possibly cut short.
    Fuzz::require(result.lines.size() <= all.size(), "no invented lines");
    const qsizetype offset = all.size() - result.lines.size();
    for (qsizetype i = 0; i < result.lines.size(); ++i) {
        if (i == 0)
            Fuzz::require(all.at(offset).endsWith(result.lines.at(0)), "the first line is the end of a line");
        else
            Fuzz::require(result.lines.at(i) == all.at(offset + i), "the other lines are whole");
    }
    return 0;
}
