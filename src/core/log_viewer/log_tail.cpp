#include "core/log_viewer/log_tail.h"

#include "platform/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace LogTail {

namespace {

constexpr qint64 firstBlockSize = 16 * 1024;

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start).toString());
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start).toString());
    return lines;
}

Result readLastLines(const QString &path, int maxLines, qint64 maxBytes)
{
    Result result;
    QFile file(path);
    if (!file.exists()) {
        result.status = Result::Status::notFound;
        result.error = QStringLiteral("File not found: %1").arg(path);
        return result;
    }
    // Reading keeps nobody from deleting the file (Clear Old Logs while it
    // is shown) or from appending to it (the day's file).
    if (!Platform::instance().openForReading(file, &result.error))
        return result;
    result.lastModified = QFileInfo(path).lastModified();
    const qint64 size = file.size();
    if (maxLines <= 0 || size == 0) {
        result.status = Result::Status::ok;
        return result;
    }
    const qint64 limit = std::min(size, std::max<qint64>(maxBytes, 1));

    // `tail` holds the bytes [tailStart, size) of the file. It grows towards
    // the start of the file, doubling each time, and is scanned backwards for
    // line ends. A line end is recognised at its last byte: "\n" (alone or
    // after "\r"), or "\r" not followed by "\n". The line end at the very end
    // of the file closes the last line and is not counted.
    QByteArray tail;
    qint64 tailStart = size;
    qint64 scan = size - 1;  // next file offset to look at
    qint64 start = -1;       // file offset where the shown lines begin
    qint64 earliestLineStart = -1;
    int lineEnds = 0;
    qint64 blockSize = firstBlockSize;
    while (start < 0 && tailStart > size - limit) {
        const qint64 readFrom = std::max(size - limit, tailStart - blockSize);
        QByteArray block(tailStart - readFrom, Qt::Uninitialized);
        if (!file.seek(readFrom) || file.read(block.data(), block.size()) != block.size()) {
            result.error = file.errorString();
            return result;
        }
        block.append(tail);
        tail = std::move(block);
        tailStart = readFrom;
        blockSize *= 2;

        const char *bytes = tail.constData();
        for (; scan >= tailStart; --scan) {
            const char c = bytes[scan - tailStart];
            bool lineEnd = false;
            if (c == '\n')
                lineEnd = true;
            else if (c == '\r')
                lineEnd = scan + 1 >= size || bytes[scan + 1 - tailStart] != '\n';
            if (!lineEnd || scan == size - 1)
                continue;
            earliestLineStart = scan + 1;
            if (++lineEnds == maxLines) {
                start = scan + 1;
                break;
            }
        }
    }
    if (start < 0) {
        if (tailStart == 0) {
            start = 0;  // the whole file holds fewer lines than wanted
        } else if (earliestLineStart >= 0) {
            start = earliestLineStart;
        } else {
            // One line longer than the window: show its end, from a
            // character boundary on.
            start = tailStart;
            while (start < size && isContinuationByte(tail.at(start - tailStart)))
                ++start;
        }
    }

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(tail).sliced(start - tailStart));
    if (decoder.hasError()) {
        result.error = QStringLiteral("Invalid UTF-8 in %1").arg(path);
        return result;
    }
    result.lines = splitLines(text);
    if (result.lines.size() > maxLines)
        result.lines = result.lines.mid(result.lines.size() - maxLines);
    result.status = Result::Status::ok;
    return result;
}

} // namespace LogTail
