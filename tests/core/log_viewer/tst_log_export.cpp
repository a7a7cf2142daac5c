// The export's manifest text and its ZIP file, read back with libzip, the
// archive's own central directory and unzip.

#include "core/log_viewer/export_manifest.h"
#include "core/log_viewer/log_export.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QtEndian>

#include <zip.h>
#include <zlib.h>

using namespace Qt::StringLiterals;
using ExportManifest::JsonObject;

namespace {

// One entry of the central directory, as stored.
struct StoredEntry
{
    QByteArray name;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint32 compressedSize = 0;
    QByteArray content;  // decompressed by libzip
};

QList<StoredEntry> readArchive(const QString &path)
{
    QList<StoredEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray bytes = file.readAll();
    // End of central directory: offset of the directory at +16.
    const qsizetype end = bytes.lastIndexOf("PK\x05\x06");
    if (end < 0)
        return entries;
    const uchar *data = reinterpret_cast<const uchar *>(bytes.constData());
    qsizetype at = qFromLittleEndian<quint32>(data + end + 16);
    const int count = qFromLittleEndian<quint16>(data + end + 10);
    for (int i = 0; i < count; ++i) {
        StoredEntry entry;
        entry.flags = qFromLittleEndian<quint16>(data + at + 8);
        entry.method = qFromLittleEndian<quint16>(data + at + 10);
        entry.dosTime = qFromLittleEndian<quint16>(data + at + 12);
        entry.dosDate = qFromLittleEndian<quint16>(data + at + 14);
        entry.compressedSize = qFromLittleEndian<quint32>(data + at + 20);
        const int nameLength = qFromLittleEndian<quint16>(data + at + 28);
        const int extraLength = qFromLittleEndian<quint16>(data + at + 30);
        const int commentLength = qFromLittleEndian<quint16>(data + at + 32);
        entry.name = bytes.mid(at + 46, nameLength);
        at += 46 + nameLength + extraLength + commentLength;
        entries.append(entry);
    }
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return {};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t *entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!entry || zip_fread(entry, content.data(), stat.size) != zip_int64_t(stat.size))
            content = "<unreadable>";
        if (entry)
            zip_fclose(entry);
        entries[i].content = content;
    }
    zip_close(archive);
    return entries;
}

QStringList entryNames(const QList<StoredEntry> &entries)
{
    QStringList names;
    for (const auto &entry : entries)
        names << QString::fromUtf8(entry.name);
    return names;
}

// Raw Deflate of `data` by zlib at `level`, as a ZIP writer would store it.
qsizetype rawDeflateSize(const QByteArray &data, int level, int memLevel)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, memLevel, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    const qsizetype size = qsizetype(stream.total_out);
    deflateEnd(&stream);
    return size;
}

QString makeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    return path;
}

QByteArray logText(int lines, const QByteArray &word)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "#0   LoggerManager.info\n2024-05-06 09:15:02." + QByteArray::number(100 + i % 900) + "\n💡 " + word
                + " " + QByteArray::number(i) + "\n";
    return text;
}

Platform::DeviceFacts sampleFacts()
{
    return {
        {u"computerName"_s, u"LINE-3"_s},
        {u"numberOfCores"_s, qint64(8)},
        {u"systemMemoryInMegabytes"_s, qint64(16240)},
        {u"userName"_s, u"张伟"_s},
        {u"installDate"_s, qint64(1700000000)},
        {u"productName"_s, u"Debian \"GNU\"/Linux\\12"_s},
        {u"digitalProductId"_s, u"secret"_s},
        {u"deviceId"_s, u"0123abcd"_s},
    };
}

const QDateTime exportTime(QDate(2024, 5, 6), QTime(9, 15, 2));

} // namespace

class TestLogExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void manifestBeforeTheFactsAreKnown()
    {
        const QByteArray expected = "{\n"
                                    "  \"System Information\": {\n"
                                    "    \"Platform\": \"windows\",\n"
                                    "    \"App Version\": \"Unknown.Unknown\",\n"
                                    "    \"Device Info\": {}\n"
                                    "  }\n"
                                    "}";
        QCOMPARE(ExportManifest::content(u"windows"_s, std::nullopt, std::nullopt), expected);
    }

    void platformIsTheSystemTheProgramRunsOn()
    {
#if defined(Q_OS_WIN)
        QCOMPARE(ExportManifest::currentPlatformName(), u"windows"_s);
#elif defined(Q_OS_LINUX)
        QCOMPARE(ExportManifest::currentPlatformName(), u"linux"_s);
#endif
    }

    void manifestWithTheFacts()
    {
        const QByteArray text = ExportManifest::content(u"linux"_s, Platform::AppVersion{u"Kestrova"_s, u"1.0.0"_s, u"42"_s},
                                                        sampleFacts());
        const QByteArray expected = "{\n"
                                    "  \"System Information\": {\n"
                                    "    \"Platform\": \"linux\",\n"
                                    "    \"App Version\": \"1.0.0.42\",\n"
                                    "    \"Device Info\": {\n"
                                    "      \"computerName\": \"LINE-3\",\n"
                                    "      \"numberOfCores\": 8,\n"
                                    "      \"systemMemoryInMegabytes\": 16240,\n"
                                    "      \"userName\": \"张伟\",\n"
                                    "      \"productName\": \"Debian \\\"GNU\\\"/Linux\\\\12\",\n"
                                    "      \"deviceId\": \"0123abcd\"\n"
                                    "    }\n"
                                    "  }\n"
                                    "}";
        QCOMPARE(text, expected);
        // The Chinese name is the same letters in UTF-8, not escaped.
        QVERIFY(text.contains("\xe5\xbc\xa0\xe4\xbc\x9f"));
        QVERIFY(!text.contains("installDate"));
        QVERIFY(!text.contains("digitalProductId"));
    }

    void appVersionWithAnEmptyBuild()
    {
        const QByteArray text = ExportManifest::content(u"linux"_s, Platform::AppVersion{u"Kestrova"_s, u"1.0.0"_s, QString()},
                                                        std::nullopt);
        QVERIFY(text.contains("\"App Version\": \"1.0.0.\",\n"));
    }

    // This system's own facts: the table's keys in its order, never the two
    // private ones, and text a JSON parser reads back to the same values.
    void realDeviceFacts()
    {
        const Platform::DeviceFacts facts = Platform::instance().deviceInfo();
        const QByteArray text = ExportManifest::content(ExportManifest::currentPlatformName(),
                                                        Platform::instance().applicationVersion(), facts);
        QVERIFY(!text.contains("installDate"));
        QVERIFY(!text.contains("digitalProductId"));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject device = document[u"System Information"_s][u"Device Info"_s].toObject();
        const QStringList table{u"computerName"_s, u"numberOfCores"_s, u"systemMemoryInMegabytes"_s, u"userName"_s,
                                u"majorVersion"_s, u"minorVersion"_s, u"buildNumber"_s, u"platformId"_s,
                                u"csdVersion"_s, u"servicePackMajor"_s, u"servicePackMinor"_s, u"suitMask"_s,
                                u"productType"_s, u"reserved"_s, u"buildLab"_s, u"buildLabEx"_s,
                                u"displayVersion"_s, u"editionId"_s, u"productId"_s, u"productName"_s,
                                u"registeredOwner"_s, u"releaseId"_s, u"deviceId"_s};
        QCOMPARE(device.size(), table.size());
        qsizetype previous = -1;
        for (const QString &key : table) {
            const qsizetype at = text.indexOf("\"" + key.toUtf8() + "\": ");
            QVERIFY2(at > previous, qPrintable(key));
            previous = at;
        }
        for (const auto &fact : facts) {
            if (!device.contains(fact.first))
                continue;
            if (fact.second.metaType().id() == QMetaType::QString)
                QCOMPARE(device.value(fact.first).toString(), fact.second.toString());
            else
                QCOMPARE(device.value(fact.first).toInteger(), fact.second.toLongLong());
        }
#ifdef Q_OS_LINUX
        QCOMPARE(device.value(u"numberOfCores"_s).toInt(), QThread::idealThreadCount());
        QVERIFY(device.value(u"systemMemoryInMegabytes"_s).toInteger() > 0);
        QVERIFY(!device.value(u"computerName"_s).toString().isEmpty());
#endif
    }

    void stringEscapes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("quotation mark") << u"a\"b"_s << "\"a\\\"b\""_ba;
        QTest::newRow("backslash") << u"C:\\Logs"_s << "\"C:\\\\Logs\""_ba;
        QTest::newRow("short escapes") << u"\b\t\n\f\r"_s << "\"\\b\\t\\n\\f\\r\""_ba;
        QTest::newRow("other controls") << QString(QChar(0x01)) + QChar(0x1f) << "\"\\u0001\\u001f\""_ba;
        QTest::newRow("slash and DEL unchanged") << u"a/b\x7f"_s << "\"a/b\x7f\""_ba;
        QTest::newRow("non-ASCII unchanged") << u"日志 é 💡"_s << "\"日志 é 💡\""_ba;
    }

    void stringEscapes()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        const QByteArray text = ExportManifest::writeJson({{u"k"_s, value}});
        QCOMPARE(text, "{\n  \"k\": " + written + "\n}");
        QCOMPARE(QJsonDocument::fromJson(text)[u"k"_s].toString(), value);
    }

    void nestedLayout()
    {
        const JsonObject inner{{u"n"_s, qint64(-5)}, {u"empty"_s, QVariant::fromValue(JsonObject())}};
        const QByteArray text = ExportManifest::writeJson({{u"a"_s, QVariant::fromValue(inner)}, {u"b"_s, true}});
        QCOMPARE(text, "{\n  \"a\": {\n    \"n\": -5,\n    \"empty\": {}\n  },\n  \"b\": true\n}"_ba);
        QCOMPARE(ExportManifest::writeJson({}), "{}"_ba);
    }

    void fileName()
    {
        QCOMPARE(LogExport::fileName(QDate(2024, 5, 6)), u"logs.20240506.zip"_s);
    }

    // Three listed files, newest first: four entries in that order, each raw
    // Deflate at level 1 with the export's time.
    void threeFilesGiveFourEntries()
    {
        QTemporaryDir logs, documents;
        const QByteArray today = logText(3000, "今天"), yesterday = logText(50, "昨天"), older;
        const QStringList files{makeFile(logs.filePath(u"20240506.log"_s), today),
                                makeFile(logs.filePath(u"20240505.log"_s), yesterday),
                                makeFile(logs.filePath(u"20240504.log"_s), older),
                                makeFile(logs.filePath(u"notes.txt"_s), "not a log")};
        const QByteArray manifest = ExportManifest::content(u"linux"_s, std::nullopt, sampleFacts());
        const LogExport::Result result = LogExport::exportLogs(files, manifest, documents.path(), exportTime);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.path, QDir::toNativeSeparators(documents.filePath(u"logs.20240506.zip"_s)));

        const QList<StoredEntry> entries = readArchive(documents.filePath(u"logs.20240506.zip"_s));
        QCOMPARE(entryNames(entries),
                 (QStringList{u"20240506.log"_s, u"20240505.log"_s, u"20240504.log"_s, u"manifest.json"_s}));
        const QList<QByteArray> contents{today, yesterday, older, manifest};
        // DOS date and time of 2024-05-06 09:15:02, local time.
        const quint16 dosDate = quint16(((2024 - 1980) << 9) | (5 << 5) | 6);
        const quint16 dosTime = quint16((9 << 11) | (15 << 5) | (2 / 2));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const StoredEntry &entry = entries.at(i);
            QCOMPARE(entry.content, contents.at(i));
            QCOMPARE(entry.method, quint16(8));
            QCOMPARE(entry.dosDate, dosDate);
            QCOMPARE(entry.dosTime, dosTime);
            if (contents.at(i).isEmpty())
                continue;
            // Level 1: the size zlib gives at level 1, far from level 6's.
            QCOMPARE(qsizetype(entry.compressedSize), rawDeflateSize(contents.at(i), 1, 8));
        }
        QVERIFY(rawDeflateSize(today, 6, 8) < rawDeflateSize(today, 1, 8));

        // unzip agrees, where it is installed.
        const QString unzip = QStandardPaths::findExecutable(u"unzip"_s);
        if (!unzip.isEmpty()) {
            QProcess process;
            process.start(unzip, {u"-Z"_s, u"-l"_s, documents.filePath(u"logs.20240506.zip"_s)});
            QVERIFY(process.waitForFinished());
            const QString listing = QString::fromUtf8(process.readAllStandardOutput());
            QCOMPARE(listing.count(u" defF "_s), 4);  // Deflate, fast
            QCOMPARE(process.exitCode(), 0);
            QCOMPARE(QProcess::execute(unzip, {u"-tq"_s, documents.filePath(u"logs.20240506.zip"_s)}), 0);
        }
    }

    void namesAreUtf8()
    {
        QTemporaryDir logs, documents;
        const QStringList files{makeFile(logs.filePath(u"日志.log"_s), "a\n"),
                                makeFile(logs.filePath(u"plain.log"_s), "b\n")};
        QVERIFY(LogExport::exportLogs(files, "{}", documents.path(), exportTime).ok());
        const QList<StoredEntry> entries = readArchive(documents.filePath(u"logs.20240506.zip"_s));
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).name, "日志.log"_ba);
        QVERIFY(entries.at(0).flags & (1 << 11));  // the name is marked as UTF-8
    }

    void repeatedNameReplacesTheEarlierEntryInItsPlace()
    {
        QTemporaryDir logs, documents;
        const QStringList files{makeFile(logs.filePath(u"a/x.log"_s), "first x\n"),
                                makeFile(logs.filePath(u"b/y.log"_s), "y\n"),
                                makeFile(logs.filePath(u"c\\x.log"_s), "second x\n")};
        QVERIFY(LogExport::exportLogs(files, "{}", documents.path(), exportTime).ok());
        const QList<StoredEntry> entries = readArchive(documents.filePath(u"logs.20240506.zip"_s));
        QCOMPARE(entryNames(entries), (QStringList{u"x.log"_s, u"y.log"_s, u"manifest.json"_s}));
        QCOMPARE(entries.at(0).content, "second x\n"_ba);
    }

    void secondExportOfTheDayReplacesTheFirst()
    {
        QTemporaryDir logs, documents;
        const QString path = makeFile(logs.filePath(u"20240506.log"_s), logText(2000, "first"));
        QVERIFY(LogExport::exportLogs({path}, "{}", documents.path(), exportTime).ok());
        makeFile(path, "second\n");
        QVERIFY(LogExport::exportLogs({path}, "{\"n\": 2}", documents.path(), exportTime.addSecs(60)).ok());
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"logs.20240506.zip"_s});
        const QList<StoredEntry> entries = readArchive(documents.filePath(u"logs.20240506.zip"_s));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).content, "second\n"_ba);
        QCOMPARE(entries.at(1).content, "{\"n\": 2}"_ba);
    }

    // A failed export says why, leaves the day's earlier file as it was and
    // no temporary file behind.
    void failedExportKeepsTheEarlierFile()
    {
        QTemporaryDir logs, documents;
        const QString path = makeFile(logs.filePath(u"20240506.log"_s), "kept\n");
        QVERIFY(LogExport::exportLogs({path}, "{}", documents.path(), exportTime).ok());
        QFile earlier(documents.filePath(u"logs.20240506.zip"_s));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        const QByteArray before = earlier.readAll();
        earlier.close();

        const QString gone = logs.filePath(u"20240505.log"_s);
        const LogExport::Result result = LogExport::exportLogs({path, gone}, "{}", documents.path(), exportTime);
        QVERIFY(!result.ok());
        QVERIFY(result.error.contains(u"20240505.log"_s));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), before);
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"logs.20240506.zip"_s});

        QVERIFY(!LogExport::exportLogs({path}, "{}", QString(), exportTime).ok());
        // A documents folder that does not exist yet is made; one that
        // cannot be made is an error.
        QVERIFY(LogExport::exportLogs({path}, "{}", documents.filePath(u"new/folder"_s), exportTime).ok());
        QVERIFY(QFile::exists(documents.filePath(u"new/folder/logs.20240506.zip"_s)));
        const LogExport::Result blocked =
            LogExport::exportLogs({path}, "{}", path + u"/inside a file"_s, exportTime);
        QVERIFY(!blocked.ok());
        QVERIFY(blocked.error.contains(u"inside a file"_s));
    }
};

KESTROVA_TEST_MAIN(TestLogExport, QCoreApplication)
#include "tst_log_export.moc"
