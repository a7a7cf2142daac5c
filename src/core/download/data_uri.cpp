#include "core/download/data_uri.h"

#include "core/download/base64_content.h"
#include "core/download/write_all.h"

#include <QIODevice>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// UTF-8 of `text` with its %XX escapes decoded; nothing when an escape is
// malformed.
std::optional<QByteArray> percentDecoded(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%')
            continue;
        if (i + 2 >= utf8.size() || !isHexDigit(utf8[i + 1]) || !isHexDigit(utf8[i + 2]))
            return std::nullopt;
        i += 2;
    }
    return QByteArray::fromPercentEncoding(utf8);
}

} // namespace

std::optional<DataUri> DataUri::parse(const QString &uri, QString *error)
{
    const QString scheme = u"data:"_s;
    const qsizetype comma = uri.indexOf(u',');
    if (!uri.startsWith(scheme, Qt::CaseInsensitive) || comma < 0) {
        *error = u"Invalid data: URI: no ',' before the content"_s;
        return std::nullopt;
    }
    QStringList parameters = uri.mid(scheme.size(), comma - scheme.size()).split(u';');
    DataUri result;
    if (parameters.size() > 1 && parameters.last().compare(u"base64"_s, Qt::CaseInsensitive) == 0) {
        result.m_base64 = true;
        parameters.removeLast();
    }
    const auto type = percentDecoded(parameters.takeFirst());
    if (!type || (!type->isEmpty() && !type->contains('/'))) {
        *error = u"Invalid data: URI: bad MIME type"_s;
        return std::nullopt;
    }
    for (const QString &parameter : std::as_const(parameters)) {
        if (!parameter.contains(u'=')) {
            *error = u"Invalid data: URI: bad parameter '"_s + parameter + u'\'';
            return std::nullopt;
        }
    }
    result.m_mimeType = type->isEmpty() ? u"text/plain"_s : QString::fromUtf8(*type);

    const QStringView content = QStringView(uri).mid(comma + 1);
    if (!result.m_base64) {
        const auto bytes = percentDecoded(content);
        if (!bytes) {
            *error = u"Invalid data: URI: bad percent escape"_s;
            return std::nullopt;
        }
        result.m_bytes = *bytes;
        return result;
    }
    if (content.contains(u'%')) {
        const auto decoded = percentDecoded(content);
        if (!decoded) {
            *error = u"Invalid data: URI: bad percent escape"_s;
            return std::nullopt;
        }
        result.m_text = QString::fromLatin1(*decoded);
    } else {
        result.m_text = uri;
        result.m_contentStart = comma + 1;
    }
    if (!Base64Content::isValid(QStringView(result.m_text).mid(result.m_contentStart))) {
        *error = u"Invalid Base64 data"_s;
        return std::nullopt;
    }
    return result;
}

qint64 DataUri::contentSize() const
{
    return m_base64 ? Base64Content::decodedSize(QStringView(m_text).mid(m_contentStart)) : m_bytes.size();
}

bool DataUri::writeContent(QIODevice &out, QString *error, const std::function<void(qint64 written)> &written) const
{
    if (m_base64)
        return Base64Content::writeDecoded(QStringView(m_text).mid(m_contentStart), out, error, written);
    if (!writeAll(out, m_bytes, error))
        return false;
    if (written)
        written(m_bytes.size());
    return true;
}
