// The writer of the export's manifest.json. The input is decoded into an
// object of members (texts of any characters, integers, booleans, nested
// objects); property: a JSON parser reads the written text back to the same
// members and values.
#include "core/log_viewer/export_manifest.h"
#include "support/fuzz_support.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Reads fuzz bytes one field at a time; zeros once they run out.
class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }
    QString text()
    {
        const size_t length = std::min<size_t>(byte() % 24, m_size - std::min(m_pos, m_size));
        const QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(length));
        m_pos += length;
        // Any bytes; invalid UTF-8 becomes U+FFFD, so the text is valid UTF-16.
        return QString::fromUtf8(bytes);
    }
    qint64 integer()
    {
        quint64 value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | byte();
        // Integers a JSON parser keeps exactly: within +-2^53.
        return qint64(value % (quint64(1) << 54)) - (qint64(1) << 53);
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

ExportManifest::JsonObject makeObject(Reader &in, int depth)
{
    ExportManifest::JsonObject object;
    QSet<QString> keys;
    const int members = in.byte() % 6;
    for (int i = 0; i < members && !in.atEnd(); ++i) {
        const QString key = in.text();
        if (keys.contains(key))
            continue;  // JSON objects are read back by key
        keys.insert(key);
        switch (in.byte() % 4) {
        case 0:
            object.append({key, in.text()});
            break;
        case 1:
            object.append({key, in.integer()});
            break;
        case 2:
            object.append({key, bool(in.byte() & 1)});
            break;
        default:
            object.append({key, depth < 4 ? QVariant::fromValue(makeObject(in, depth + 1)) : QVariant(QString())});
            break;
        }
    }
    return object;
}

void compare(const ExportManifest::JsonObject &expected, const QJsonObject &actual)
{
    Fuzz::require(actual.size() == expected.size(), "same number of members");
    // The parsed members are indexed by iterating them: Qt 6.4's
    // QJsonObject::contains() and value() miss a key its own parser stored
    // when the key holds U+00C3 followed by 15 or more characters (even for
    // text Qt wrote itself), although iteration returns the key intact.
    QHash<QString, QJsonValue> members;
    for (auto it = actual.begin(); it != actual.end(); ++it)
        members.insert(it.key(), it.value());
    for (const auto &[key, value] : expected) {
        Fuzz::require(members.contains(key), "every key is read back");
        const QJsonValue read = members.value(key);
        if (value.userType() == qMetaTypeId<ExportManifest::JsonObject>()) {
            Fuzz::require(read.isObject(), "a nested object stays an object");
            compare(value.value<ExportManifest::JsonObject>(), read.toObject());
        } else if (value.userType() == QMetaType::QString) {
            Fuzz::require(read.isString() && read.toString() == value.toString(), "texts read back");
        } else if (value.userType() == QMetaType::LongLong) {
            Fuzz::require(read.isDouble() && read.toInteger() == value.toLongLong(), "integers read back");
        } else {
            Fuzz::require(read.isBool() && read.toBool() == value.toBool(), "booleans read back");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in(data, size);
    const ExportManifest::JsonObject object = makeObject(in, 0);
    const QByteArray json = ExportManifest::writeJson(object);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    Fuzz::require(error.error == QJsonParseError::NoError, "the manifest is valid JSON");
    Fuzz::require(document.isObject(), "the manifest is an object");
    compare(object, document.object());

    return 0;
}
