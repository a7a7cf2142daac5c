#pragma once

#include <QString>
#include <QStringView>

#include <functional>

class QIODevice;

// Strict standard Base64 (RFC 4648, section 4): the alphabet A-Z a-z 0-9 + /,
// a length that is a multiple of four and "=" padding at the end only. No
// blanks, line breaks or URL-safe letters. Thread-safe.
class Base64Content
{
public:
    Base64Content() = delete;

    static bool isValid(QStringView text);

    // The number of bytes valid `text` decodes to.
    static qint64 decodedSize(QStringView text);

    // Decodes valid `text` piece by piece into `out`, so that at no time more
    // than about a megabyte of decoded bytes is held; `written`, when set, is
    // told the bytes written so far after each piece. False with `error` set
    // when the text is not valid or writing fails.
    static bool writeDecoded(QStringView text, QIODevice &out, QString *error,
                             const std::function<void(qint64 written)> &written = {});
};
