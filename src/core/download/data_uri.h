#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// A parsed data: address (RFC 2397):
//     data:[<type>/<subtype>][;<name>=<value>]*[;base64],<data>
// The content is checked when parsing: strict Base64 (see Base64Content) or
// well-formed percent escapes. Thread-safe; cheap to copy (the address is
// shared, not copied).
class DataUri
{
public:
    // Nothing when `uri` is not a well-formed data: address; `error` tells why.
    static std::optional<DataUri> parse(const QString &uri, QString *error);

    // The type as written, without parameters; "text/plain" when there is none.
    QString mimeType() const { return m_mimeType; }
    bool isBase64() const { return m_base64; }

    // The number of bytes of the content.
    qint64 contentSize() const;
    // Writes the content's bytes to `out`; `written`, when set, is told the
    // bytes written so far as they go.
    bool writeContent(QIODevice &out, QString *error, const std::function<void(qint64 written)> &written = {}) const;

private:
    DataUri() = default;

    QString m_mimeType;
    bool m_base64 = false;
    // Base64 content: the address and where the content starts in it, or the
    // percent-decoded Base64 text when the address escapes it.
    QString m_text;
    qsizetype m_contentStart = 0;
    // Percent-encoded content, decoded.
    QByteArray m_bytes;
};
