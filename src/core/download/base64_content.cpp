#include "core/download/base64_content.h"

#include "core/download/write_all.h"

#include <QByteArray>
#include <QIODevice>

using namespace Qt::StringLiterals;

namespace {

// Characters per decoded piece; a multiple of four.
constexpr qsizetype pieceSize = 1 << 20;

bool isAlphabet(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
           || c == u'/';
}

} // namespace

bool Base64Content::isValid(QStringView text)
{
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return false;
    qsizetype padding = 0;
    if (n > 0 && text[n - 1] == u'=')
        padding = text[n - 2] == u'=' ? 2 : 1;
    const char16_t *data = text.utf16();
    for (qsizetype i = 0; i < n - padding; ++i) {
        if (!isAlphabet(data[i]))
            return false;
    }
    return true;
}

qint64 Base64Content::decodedSize(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype padding = 0;
    if (n > 0 && text[n - 1] == u'=')
        padding = n > 1 && text[n - 2] == u'=' ? 2 : 1;
    return qint64(n / 4) * 3 - padding;
}

bool Base64Content::writeDecoded(QStringView text, QIODevice &out, QString *error,
                                 const std::function<void(qint64 written)> &written)
{
    if (!isValid(text)) {
        *error = u"Invalid Base64 data"_s;
        return false;
    }
    qint64 total = 0;
    for (qsizetype at = 0; at < text.size(); at += pieceSize) {
        const QByteArray bytes = QByteArray::fromBase64(text.mid(at, pieceSize).toLatin1());
        if (!writeAll(out, bytes, error))
            return false;
        total += bytes.size();
        if (written)
            written(total);
    }
    return true;
}
