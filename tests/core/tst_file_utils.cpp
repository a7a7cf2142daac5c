#include "core/logger/logger_manager.h"
#include "core/download/download_exception.h"
#include "core/download/download_file_name.h"
#include "core/download/file_utils.h"
#include "platform/platform.h"
#include "support/download_outcome.h"
#include "support/free_port.h"
#include "support/log_reader.h"
#include "support/test_http_server.h"
#include "support/test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <optional>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include "platform/win32/system_facts.h"
#endif

using namespace Qt::StringLiterals;

namespace {

// The system's platform with chosen answers for the folders and the storage
// permission.
class ScriptedPlatform final : public Platform
{
public:
    explicit ScriptedPlatform(Platform &native) : m_native(native) {}

    std::optional<QString> downloads;
    std::optional<QString> home;
    PermissionStatus status = PermissionStatus::granted;
    PermissionStatus answer = PermissionStatus::granted;
    int requests = 0;

    QString downloadsFolder() const override { return downloads ? *downloads : m_native.downloadsFolder(); }
    QString documentsFolder() const override { return m_native.documentsFolder(); }
    QString applicationSupportFolder() const override { return m_native.applicationSupportFolder(); }
    QString homePath() const override { return home ? *home : m_native.homePath(); }
    AppVersion applicationVersion() const override { return m_native.applicationVersion(); }
    DeviceFacts deviceInfo() const override { return m_native.deviceInfo(); }
    bool canLaunchUrl(const QUrl &url) const override { return m_native.canLaunchUrl(url); }
    bool launchUrl(const QUrl &url) override { return m_native.launchUrl(url); }
    PermissionStatus storagePermissionStatus() const override { return status; }
    PermissionStatus requestStoragePermission() override
    {
        ++requests;
        return answer;
    }
    void requestLandscapeOrientation() override {}
    QStringList currentStackTrace() const override { return m_native.currentStackTrace(); }

private:
    Platform &m_native;
};

QString awaitText(QFuture<QString> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000) ? future.result() : u"<timeout>"_s;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file below `folder`, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Bytes in files of `folder` other than `finalName`: temporary files, named
// or (on Linux, O_TMPFILE) open but unnamed.
qint64 partialBytesIn(const QString &folder, const QString &finalName)
{
    qint64 size = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        size += info.fileName() == finalName ? 0 : info.size();
#ifdef Q_OS_LINUX
    const QDir descriptors(u"/proc/self/fd"_s);
    for (const QString &fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = readlink(QFile::encodeName(descriptors.filePath(fd)).constData(), target, sizeof target);
        if (n > 0 && QString::fromLocal8Bit(target, n).startsWith(folder + u"/#"_s))
            size += QFileInfo(descriptors.filePath(fd)).size();
    }
#endif
    return size;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char &c : bytes)
        c = char(generator.generate() & 0xFF);
    return bytes;
}

// "download_<ms><extension>" with the time between `from` and now.
bool isDefaultName(const QString &name, const QString &extension, qint64 from)
{
    static const QRegularExpression pattern(u"^download_(\\d+)(.*)$"_s);
    const auto match = pattern.match(name);
    if (!match.hasMatch() || match.captured(2) != extension)
        return false;
    const qint64 ms = match.captured(1).toLongLong();
    return ms >= from && ms <= QDateTime::currentMSecsSinceEpoch();
}

} // namespace

class TestFileUtils : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QString m_base;
    QString m_nativeSeparator = QString(QDir::separator());

    QString savedPath(const QString &subFolder, const QString &name) const
    {
        return m_base + m_nativeSeparator + subFolder + m_nativeSeparator + name;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        // The downloads folder of the test's home, made as a user's profile
        // has it (on Windows the known folder, which is not below Qt's home
        // path: that is the real profile's).
        QDir().mkpath(Platform::instance().downloadsFolder());
        m_base = awaitText(FileUtils::getDefaultDestinationDirectory());
        QVERIFY2(QFileInfo(m_base).isDir(), qPrintable(m_base));
        QVERIFY(!m_base.contains(u'\\'));
    }

    void init()
    {
        QDir(m_base).removeRecursively();
        QDir().mkpath(m_base);
    }

    void cleanup() { Platform::setInstanceForTesting(nullptr); }

    // --- HTTP ---------------------------------------------------------------

    void httpBody_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("subFolder");
        QTest::addColumn<QString>("savedName");

        QByteArray allBytes;
        for (int i = 0; i < 256; ++i)
            allBytes.append(char(i));
        QTest::newRow("last segment") << u"/files/program.traj"_s << QString() << allBytes
                                      << u"BrontaviDownload"_s << u"program.traj"_s;
        QTest::newRow("percent-decoded") << u"/data/my%20backup%E4%B8%80.brontavi_data"_s << QString()
                                         << QByteArray("backup") << u"BrontaviBackup"_s
                                         << u"my backup一.brontavi_data"_s;
        QTest::newRow("query ignored") << u"/img/arm.brontavi_image?v=3"_s << QString() << QByteArray("image")
                                       << u"BrontaviBackup"_s << u"arm.brontavi_image"_s;
        QTest::newRow("encoded separators") << u"/files/..%5C..%5Cevil.traj"_s << QString() << QByteArray("e")
                                            << u"BrontaviDownload"_s << u"evil.traj"_s;
        QTest::newRow("device name in the address") << u"/files/aux.traj"_s << QString() << QByteArray("d")
                                                    << u"BrontaviDownload"_s << u"_aux.traj"_s;
        QTest::newRow("given name") << u"/export?id=7"_s << u"report.csv"_s << QByteArray("a,b\n")
                                    << u"BrontaviDownload"_s << u"report.csv"_s;
        QTest::newRow("several MiB") << u"/big.path"_s << QString() << randomBytes(9 << 20)
                                     << u"BrontaviDownload"_s << u"big.path"_s;
        QTest::newRow("empty body") << u"/empty.traj"_s << QString() << QByteArray() << u"BrontaviDownload"_s
                                    << u"empty.traj"_s;
    }

    void httpBody()
    {
        QFETCH(QString, path);
        QFETCH(QString, filename);
        QFETCH(QByteArray, body);
        QFETCH(QString, subFolder);
        QFETCH(QString, savedName);
        m_server.setResponse(path, {200, body});
        const qsizetype requestsBefore = m_server.requests().size();

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(m_server.url(path), filename));

        QVERIFY(outcome.finished);
        QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
        QCOMPARE(outcome.path, savedPath(subFolder, savedName));
        QVERIFY(readFile(outcome.path) == body);
        QCOMPARE(filesBelow(m_base), QStringList{subFolder + u'/' + savedName});
        // One plain GET, without cookies or credentials.
        QCOMPARE(m_server.requests().size(), requestsBefore + 1);
        const QByteArray request = m_server.requests().last();
        QVERIFY(request.startsWith("GET " + path.toLatin1() + " HTTP/1.1\r\n"));
        QVERIFY(!request.toLower().contains("\r\ncookie:"));
        QVERIFY(!request.toLower().contains("\r\nauthorization:"));
        QVERIFY(writtenLog().contains(u"从 URL 下载: "_s + m_server.url(path)));
        QVERIFY(writtenLog().contains(u"文件已保存到: "_s + outcome.path + u" (目录: "_s + subFolder + u')'));
    }

    void httpNotFound()
    {
        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(m_server.url(u"/missing.traj"_s)));

        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, -1);
        const QString message =
            u"下载过程中发生错误: DownloadException(code: 404, message: 下载失败，状态码: 404)"_s;
        QCOMPARE(outcome.error->message, message);
        QCOMPARE(outcome.error->toString(), u"DownloadException(code: -1, message: "_s + message + u')');
        QCOMPARE(QString::fromUtf8(outcome.error->what()), outcome.error->toString());
        QCOMPARE(outcome.error->failure.reason, DownloadFailure::Reason::httpStatus);
        QCOMPARE(outcome.error->failure.detail, u"404"_s);
        QCOMPARE(outcome.error->failure.text, u"DownloadException(code: 404, message: 下载失败，状态码: 404)"_s);
        QCOMPARE(filesBelow(m_base), QStringList());
        const QString log = writtenLog();
        QVERIFY(log.contains(u"下载失败，状态码: 404"_s));
        QVERIFY(log.contains(message));
    }

    void httpStatusOtherThan200()
    {
        m_server.setResponse(u"/forbidden.traj"_s, {403, "no"});
        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(m_server.url(u"/forbidden.traj"_s)));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->message,
                 u"下载过程中发生错误: DownloadException(code: 403, message: 下载失败，状态码: 403)"_s);
    }

    // The connection breaks after part of the body: no file under the final
    // name, and an older file of that name is left as it was.
    void httpBrokenMidBody_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("reset") << true;
        QTest::newRow("closed early") << false;
    }

    void httpBrokenMidBody()
    {
        QFETCH(bool, reset);
        const QString name = u"backup.brontavi_data"_s;
        const QString finalPath = savedPath(u"BrontaviBackup"_s, name);
        writeFile(finalPath, "older backup");
        const QByteArray body = randomBytes(4 << 20);
        m_server.setResponse(u"/"_s + name, {200, body, 1 << 20});

        QFuture<QString> future = FileUtils::downloadFile(m_server.url(u"/"_s + name));

        // Part of the body is on disk, but not under the final name.
        const QString folder = m_base + u"/BrontaviBackup"_s;
        QVERIFY(QTest::qWaitFor(
            [&] { return m_server.heldConnections() == 1 && partialBytesIn(folder, name) >= (512 << 10); }, 20000));
        QCOMPARE(readFile(finalPath), QByteArray("older backup"));
        QVERIFY(!future.isFinished());

        reset ? m_server.resetHeldConnections() : m_server.closeHeldConnections();
        const DownloadOutcome outcome = awaitDownload(future);

        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, -1);
        QVERIFY2(outcome.error->message.startsWith(u"下载过程中发生错误: "_s), outcome.error->what());
        QCOMPARE(outcome.error->failure.reason, DownloadFailure::Reason::connectionClosed);
        QCOMPARE(readFile(finalPath), QByteArray("older backup"));
        QCOMPARE(filesBelow(m_base), QStringList{u"BrontaviBackup/"_s + name});
    }

    void httpWithoutAnswer_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("textPart");
        QTest::addColumn<DownloadFailure::Reason>("reason");
        using Reason = DownloadFailure::Reason;
        // A port on which nothing listens.
        const quint16 closed = FreePort::tcp();
        QVERIFY(closed != 0);
        const QString refused = u"http://127.0.0.1:%1/file.traj"_s.arg(closed);
        QTest::newRow("refused") << refused << u"refused"_s << Reason::connectionRefused;
        QTest::newRow("local file") << u"file:///etc/hostname"_s << u"Unsupported address"_s
                                    << Reason::unsupportedAddress;
        QTest::newRow("no host") << u"http:///x.traj"_s << u"Unsupported address"_s << Reason::unsupportedAddress;
        QTest::newRow("no file name") << m_server.url(u"/dir/"_s) << u"names no file"_s << Reason::noFileName;
    }

    void httpWithoutAnswer()
    {
        QFETCH(QString, url);
        QFETCH(QString, textPart);
        QFETCH(DownloadFailure::Reason, reason);
        m_server.setResponse(u"/dir/"_s, {200, "index"});
        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(url));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, -1);
        QVERIFY2(outcome.error->message.startsWith(u"下载过程中发生错误: "_s), outcome.error->what());
        QVERIFY2(outcome.error->message.contains(textPart, Qt::CaseInsensitive), outcome.error->what());
        QCOMPARE(outcome.error->failure.reason, reason);
        QCOMPARE(filesBelow(m_base), QStringList());
    }

    // Two downloads of one name at once: the file is one of them, whole.
    void httpSameNameTwice()
    {
        const QByteArray first = randomBytes(3 << 20);
        const QByteArray second = QByteArray(2 << 20, 'x');
        m_server.setResponse(u"/one/twice.traj"_s, {200, first});
        m_server.setResponse(u"/two/twice.traj"_s, {200, second});
        const DownloadOutcome a = awaitDownload(FileUtils::downloadFile(m_server.url(u"/one/twice.traj"_s)));
        QFuture<QString> f1 = FileUtils::downloadFile(m_server.url(u"/one/twice.traj"_s));
        QFuture<QString> f2 = FileUtils::downloadFile(m_server.url(u"/two/twice.traj"_s));
        const DownloadOutcome o1 = awaitDownload(f1);
        const DownloadOutcome o2 = awaitDownload(f2);
        QVERIFY(!a.error && !o1.error && !o2.error);
        QCOMPARE(o1.path, o2.path);
        const QByteArray saved = readFile(o1.path);
        QVERIFY(saved == first || saved == second);
        QCOMPARE(filesBelow(m_base), QStringList{u"BrontaviDownload/twice.traj"_s});
    }

    // --- data: addresses and Base64 ----------------------------------------

    void dataUri_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");

        const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
        QTest::newRow("png") << u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64()) << QString()
                             << u"image/png"_s << u".png"_s << png;
        QTest::newRow("jpeg") << u"data:image/jpeg;base64,/9j/4A=="_s << QString() << u"image/jpeg"_s << u".jpe"_s
                              << QByteArray::fromHex("ffd8ffe0");
        QTest::newRow("octet-stream") << u"data:application/octet-stream;base64,AAEC"_s << QString()
                                      << u"application/octet-stream"_s << u".a"_s << QByteArray::fromHex("000102");
        QTest::newRow("webp") << u"data:image/webp;base64,UklGRg=="_s << QString() << u"image/webp"_s << QString()
                              << QByteArray("RIFF");
        QTest::newRow("percent-encoded") << u"data:text/csv,a%2Cb%0A1%2C2"_s << QString() << u"text/csv"_s
                                         << u".csv"_s << QByteArray("a,b\n1,2");
        QTest::newRow("no type") << u"data:,Hello%20world"_s << QString() << u"text/plain"_s << u".conf"_s
                                 << QByteArray("Hello world");
        QTest::newRow("no type, base64") << u"data:;base64,SGk="_s << QString() << u"text/plain"_s << u".conf"_s
                                         << QByteArray("Hi");
        QTest::newRow("charset parameter") << u"data:text/plain;charset=utf-8;base64,5L2g5aW9"_s << QString()
                                           << u"text/plain"_s << u".conf"_s << QByteArray("你好");
        QTest::newRow("escaped padding") << u"data:image/png;base64,SGk%3D"_s << QString() << u"image/png"_s
                                         << u".png"_s << QByteArray("Hi");
        QTest::newRow("given name kept") << u"data:image/png;base64,SGk="_s << u"arm.brontavi_image"_s
                                         << u"image/png"_s << QString() << QByteArray("Hi");
        // The scheme is case-insensitive: such an address is not fetched over HTTP.
        QTest::newRow("upper-case scheme") << u"DATA:image/png;base64,SGk="_s << QString() << u"image/png"_s
                                           << u".png"_s << QByteArray("Hi");
    }

    void dataUri()
    {
        QFETCH(QString, uri);
        QFETCH(QString, filename);
        QFETCH(QString, mimeType);
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        const qint64 from = QDateTime::currentMSecsSinceEpoch();

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(uri, filename));

        QVERIFY(outcome.finished);
        QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
        QCOMPARE(readFile(outcome.path), bytes);
        const QString name = QFileInfo(outcome.path).fileName();
        const QString log = writtenLog();
        QVERIFY(log.contains(u"处理 data URI"_s));
        if (filename.isEmpty()) {
            QVERIFY2(isDefaultName(name, extension, from), qPrintable(name));
            QCOMPARE(outcome.path, savedPath(u"BrontaviDownload"_s, name));
            QVERIFY(log.contains(u"未提供文件名，根据 MIME 类型 "_s + mimeType + u" 生成文件名: "_s + name));
        } else {
            QCOMPARE(outcome.path, savedPath(FileUtils::subFolderFor(filename), filename));
        }
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("isBase64");
        QTest::newRow("base64 length") << u"data:image/png;base64,SGk"_s << false;
        QTest::newRow("base64 character") << u"data:image/png;base64,SG!="_s << false;
        QTest::newRow("base64 blank") << u"data:image/png;base64,SGVs bG8="_s << false;
        QTest::newRow("base64 inner padding") << u"data:image/png;base64,SGk=SGk="_s << false;
        QTest::newRow("url-safe letters") << u"data:image/png;base64,-_-_"_s << false;
        QTest::newRow("no comma") << u"data:image/png;base64"_s << false;
        QTest::newRow("bad escape") << u"data:text/plain,100%zz"_s << false;
        QTest::newRow("bad type") << u"data:png,abc"_s << false;
        QTest::newRow("bad parameter") << u"data:text/plain;utf8,abc"_s << false;
        QTest::newRow("content length") << u"aGVsbG8"_s << true;
        QTest::newRow("content character") << u"aGVs*G8="_s << true;
        QTest::newRow("content line break") << u"aGVs\nbG8="_s << true;
        QTest::newRow("content data uri") << u"data:text/plain;base64,aGk="_s << true;
        QTest::newRow("content three pads") << u"a==="_s << true;
    }

    void malformed()
    {
        QFETCH(QString, content);
        QFETCH(bool, isBase64);
        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(content, u"named.bin"_s, isBase64));
        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, -1);
        QVERIFY2(outcome.error->message.startsWith(u"下载过程中发生错误: "_s), outcome.error->what());
        QCOMPARE(outcome.error->failure.reason,
                 isBase64 ? DownloadFailure::Reason::notBase64 : DownloadFailure::Reason::notDataUri);
        QCOMPARE(filesBelow(m_base), QStringList());
        QVERIFY(writtenLog().contains(outcome.error->message));
    }

    void base64Content()
    {
        const QByteArray bytes = randomBytes((3 << 20) + 2);
        const auto progress = std::make_shared<DownloadProgress>();
        const QFuture<QString> future = FileUtils::downloadFile(QString::fromLatin1(bytes.toBase64()),
                                                                u"robot.brontavi_data"_s, true,
                                                                FileUtils::defaultSilenceMs, progress);
        const DownloadOutcome outcome = awaitDownload(future);
        QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
        QCOMPARE(outcome.path, savedPath(u"BrontaviBackup"_s, u"robot.brontavi_data"_s));
        QVERIFY(readFile(outcome.path) == bytes);
        QVERIFY(writtenLog().contains(u"处理 base64 数据"_s));
        // Its progress counted the bytes written, of the decoded size (in
        // steps of whole KiB, see DownloadPromise::progress).
        QVERIFY(progress->bytes());
        QCOMPARE(progress->bytes()->total, qint64(bytes.size()));
        QVERIFY(progress->bytes()->received > bytes.size() - 1024);
    }

    // --- names and folders ---------------------------------------------------

    void names_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("subFolder");
        QTest::addColumn<QString>("savedName"); // empty: the default name

        QTest::newRow("plain") << u"program.traj"_s << u"BrontaviDownload"_s << u"program.traj"_s;
        QTest::newRow("backup data") << u"b.brontavi_data"_s << u"BrontaviBackup"_s << u"b.brontavi_data"_s;
        QTest::newRow("backup image") << u"b.brontavi_image"_s << u"BrontaviBackup"_s << u"b.brontavi_image"_s;
        QTest::newRow("ending is case-sensitive") << u"b.BRONTAVI_DATA"_s << u"BrontaviDownload"_s
                                                  << u"b.BRONTAVI_DATA"_s;
        QTest::newRow("directory part") << u"robot/exports/a.path"_s << u"BrontaviDownload"_s << u"a.path"_s;
        QTest::newRow("windows path with drive") << u"C:\\Users\\me\\b.brontavi_data"_s << u"BrontaviBackup"_s
                                                 << u"b.brontavi_data"_s;
        QTest::newRow("drive only") << u"D:file.traj"_s << u"BrontaviDownload"_s << u"file.traj"_s;
        QTest::newRow("climbing out") << u"../../../escape.traj"_s << u"BrontaviDownload"_s << u"escape.traj"_s;
        QTest::newRow("dot dot") << u".."_s << u"BrontaviDownload"_s << QString();
        QTest::newRow("dot") << u"."_s << u"BrontaviDownload"_s << QString();
        QTest::newRow("empty") << QString() << u"BrontaviDownload"_s << QString();
        QTest::newRow("folder only") << u"exports/"_s << u"BrontaviDownload"_s << QString();
        QTest::newRow("device name") << u"CON"_s << u"BrontaviDownload"_s << u"_CON"_s;
        QTest::newRow("device name with ending") << u"nul.txt"_s << u"BrontaviDownload"_s << u"_nul.txt"_s;
        QTest::newRow("port name") << u"com1.brontavi_data"_s << u"BrontaviBackup"_s << u"_com1.brontavi_data"_s;
        QTest::newRow("not a device name") << u"console.log"_s << u"BrontaviDownload"_s << u"console.log"_s;
        QTest::newRow("colon after drive") << u"a:b"_s << u"BrontaviDownload"_s << u"b"_s;
        QTest::newRow("stream name") << u"data.traj:hidden"_s << u"BrontaviDownload"_s << u"data.traj_hidden"_s;
        QTest::newRow("forbidden characters") << u"a<b>c\"d|e?f*.traj"_s << u"BrontaviDownload"_s
                                              << u"a_b_c_d_e_f_.traj"_s;
        QTest::newRow("control characters") << u"tab\tnew\nline\x01.traj"_s << u"BrontaviDownload"_s
                                            << u"tab_new_line_.traj"_s;
        QTest::newRow("trailing dots and blanks") << u"notes.traj. . "_s << u"BrontaviDownload"_s
                                                  << u"notes.traj"_s;
        QTest::newRow("unicode") << u"程序 1.traj"_s << u"BrontaviDownload"_s << u"程序 1.traj"_s;
        // Names that lie about what they are: format characters go.
        QTest::newRow("right-to-left override") << u"report\u202Efdp.exe"_s << u"BrontaviDownload"_s
                                                << u"reportfdp.exe"_s;
        QTest::newRow("embeddings, isolates and marks") << u"a\u202Ab\u2066c\u2069d\u200Ee\u200F\u061C.traj"_s
                                                        << u"BrontaviDownload"_s << u"abcde.traj"_s;
        QTest::newRow("zero-width characters") << u"ma\u200Bnu\u200Cal\u200D\u2060\uFEFF.traj"_s
                                               << u"BrontaviDownload"_s << u"manual.traj"_s;
        QTest::newRow("tag characters") << u"x\U000E0041\U000E007F.traj"_s << u"BrontaviDownload"_s << u"x.traj"_s;
        QTest::newRow("C1 controls and separators") << u"a\u0085b\u009Bc\u2028d\u2029.traj"_s
                                                    << u"BrontaviDownload"_s << u"a_b_c_d_.traj"_s;
        // Names Explorer reads and acts on when it shows the folder.
        QTest::newRow("shortcut") << u"manual.lnk"_s << u"BrontaviDownload"_s << u"manual.lnk.download"_s;
        QTest::newRow("internet shortcut, any case") << u"shortcut.URL"_s << u"BrontaviDownload"_s
                                                     << u"shortcut.URL.download"_s;
        QTest::newRow("shell command file") << u"open.scf"_s << u"BrontaviDownload"_s << u"open.scf.download"_s;
        QTest::newRow("library") << u"robots.library-ms"_s << u"BrontaviDownload"_s
                                 << u"robots.library-ms.download"_s;
        QTest::newRow("search connector") << u"s.SEARCHCONNECTOR-MS"_s << u"BrontaviDownload"_s
                                          << u"s.SEARCHCONNECTOR-MS.download"_s;
        QTest::newRow("folder settings") << u"Desktop.INI"_s << u"BrontaviDownload"_s << u"Desktop.INI.download"_s;
        QTest::newRow("shortcut behind a zero-width space") << u"manual.ln\u200Bk"_s << u"BrontaviDownload"_s
                                                            << u"manual.lnk.download"_s;
        QTest::newRow("shortcut behind trailing dots") << u"manual.lnk. ."_s << u"BrontaviDownload"_s
                                                       << u"manual.lnk.download"_s;
        QTest::newRow("shortcut behind a directory") << u"../Startup/run.lnk"_s << u"BrontaviDownload"_s
                                                     << u"run.lnk.download"_s;
        QTest::newRow("not a shortcut") << u"manual.lnk.pdf"_s << u"BrontaviDownload"_s << u"manual.lnk.pdf"_s;
        QTest::newRow("not folder settings") << u"mydesktop.ini"_s << u"BrontaviDownload"_s << u"mydesktop.ini"_s;
    }

    void names()
    {
        QFETCH(QString, filename);
        QFETCH(QString, subFolder);
        QFETCH(QString, savedName);
        const qint64 from = QDateTime::currentMSecsSinceEpoch();

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(u"SGk="_s, filename, true));

        QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
        const QString name = QFileInfo(outcome.path).fileName();
        if (savedName.isEmpty())
            QVERIFY2(isDefaultName(name, QString(), from), qPrintable(name));
        else
            QCOMPARE(name, savedName);
        QCOMPARE(outcome.path, savedPath(subFolder, name));
        // Nothing anywhere else.
        QCOMPARE(filesBelow(m_base), QStringList{subFolder + u'/' + name});
        QCOMPARE(readFile(outcome.path), QByteArray("Hi"));
    }

    // Longer than a name may be: shortened to the system's limit, the ending
    // kept. Linux counts a name in bytes of UTF-8 (255); Windows counts it in
    // UTF-16 units (255) and the whole path (259), here in a folder that
    // leaves room for names of 138 units ("BrontaviBackup" is two units
    // shorter: 140); Wine keeps Windows' rule and stores each name as a
    // Linux file name, so the bytes count as well.
    void longNames_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("subFolder");
        QTest::addColumn<QString>("onLinux");
        QTest::addColumn<QString>("onWindows");
        QTest::addColumn<QString>("underWine");
        const QString aaa = QString(300, u'a') + u".traj"_s;
        QTest::newRow("long name") << aaa << u"BrontaviDownload"_s << QString(250, u'a') + u".traj"_s
                                   << QString(133, u'a') + u".traj"_s << QString(133, u'a') + u".traj"_s;
        // 305 bytes, 105 units.
        QTest::newRow("long name of three-byte characters")
            << QString(100, u'程') + u".traj"_s << u"BrontaviDownload"_s << QString(83, u'程') + u".traj"_s
            << QString(100, u'程') + u".traj"_s << QString(83, u'程') + u".traj"_s;
        // 285 bytes, 145 units: each character a surrogate pair, kept whole.
        const QString robot = u"\U0001F916"_s;
        QTest::newRow("long name of four-byte characters")
            << robot.repeated(70) + u".traj"_s << u"BrontaviDownload"_s << robot.repeated(62) + u".traj"_s
            << robot.repeated(66) + u".traj"_s << robot.repeated(62) + u".traj"_s;
        // Each "é" a letter and a combining accent (3 bytes, 2 units), never parted.
        const QString accented = u"e\u0301"_s;
        QTest::newRow("letters with combining marks")
            << accented.repeated(150) + u".traj"_s << u"BrontaviDownload"_s << accented.repeated(83) + u".traj"_s
            << accented.repeated(66) + u".traj"_s << accented.repeated(66) + u".traj"_s;
        // A thumb and its skin tone: one character of two pairs (8 bytes, 4 units).
        const QString thumb = u"\U0001F44D\U0001F3FD"_s;
        QTest::newRow("emoji with a modifier") << thumb.repeated(40) + u".js"_s << u"BrontaviDownload"_s
                                               << thumb.repeated(31) + u".js"_s << thumb.repeated(33) + u".js"_s
                                               << thumb.repeated(31) + u".js"_s;
        QTest::newRow("long backup keeps its folder")
            << QString(300, u'b') + u".brontavi_data"_s << u"BrontaviBackup"_s
            << QString(241, u'b') + u".brontavi_data"_s << QString(126, u'b') + u".brontavi_data"_s
            << QString(126, u'b') + u".brontavi_data"_s;
        QTest::newRow("long ending is no ending") << u"a."_s + QString(300, u'e') << u"BrontaviDownload"_s
                                                  << u"a."_s + QString(253, u'e') << u"a."_s + QString(136, u'e')
                                                  << u"a."_s + QString(136, u'e');
        QTest::newRow("long shortcut") << QString(300, u's') + u".lnk"_s << u"BrontaviDownload"_s
                                       << QString(246, u's') + u".download"_s
                                       << QString(129, u's') + u".download"_s
                                       << QString(129, u's') + u".download"_s;
    }

    void longNames()
    {
        QFETCH(QString, filename);
        QFETCH(QString, subFolder);
#ifdef Q_OS_WIN
        QFETCH(QString, onWindows);
        QFETCH(QString, underWine);
        const QString savedName = win32::underWine() ? underWine : onWindows;
#else
        QFETCH(QString, onLinux);
        const QString savedName = onLinux;
#endif
        // A downloads folder of 103 units: "<base>\BrontaviDownload" is 120.
        const QString prefix = m_base + u"/long-"_s;
        QVERIFY2(prefix.size() < 103, qPrintable(prefix));
        const QString base = prefix + QString(103 - prefix.size(), u'x');
        ScriptedPlatform platform(Platform::instance());
        platform.downloads = base;
        Platform::setInstanceForTesting(&platform);

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(u"SGk="_s, filename, true));

        QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
        QCOMPARE(QFileInfo(outcome.path).fileName(), savedName);
        QCOMPARE(outcome.path, base + m_nativeSeparator + subFolder + m_nativeSeparator + savedName);
        // Saved under that very name, and nothing anywhere else.
        QCOMPARE(filesBelow(m_base), QStringList{QDir(m_base).relativeFilePath(base) + u'/' + subFolder + u'/'
                                                 + savedName});
        QCOMPARE(readFile(outcome.path), QByteArray("Hi"));
    }

    // What the system's file systems take in a folder.
    void fileNameLimit_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("windowsUnits");
        QTest::newRow("the root: the name's own limit") << u"C:/"_s << 255;
        QTest::newRow("folder of 4 units: the path's") << u"C:/d"_s << 254;
        QTest::newRow("folder of 100 units") << u"C:/"_s + QString(97, u'f') << 158;
        QTest::newRow("folder of 100 units, forward or back") << u"C:\\"_s + QString(97, u'f') << 158;
        QTest::newRow("folder counted in units, a pair is two") << u"C:/"_s + u"\U0001F916"_s.repeated(50) + u"f"_s
                                                                << 154;
        QTest::newRow("folder leaving one") << u"C:/"_s + QString(254, u'f') << 1;
        QTest::newRow("folder leaving nothing: one unit all the same") << u"C:/"_s + QString(400, u'f') << 1;
    }

    void fileNameLimit()
    {
        QFETCH(QString, folder);
        QFETCH(int, windowsUnits);
        const Platform::FileNameLimit limit = Platform::instance().fileNameLimit(folder);
#ifdef Q_OS_WIN
        QCOMPARE(limit.utf16Units, windowsUnits);
        QCOMPARE(limit.utf8Bytes, win32::underWine() ? 255 : 0);
#else
        Q_UNUSED(windowsUnits);
        QCOMPARE(limit.utf16Units, 0);
        QCOMPARE(limit.utf8Bytes, 255);
#endif
    }

    void existingFileReplaced()
    {
        const QString path = savedPath(u"BrontaviDownload"_s, u"same.traj"_s);
        writeFile(path, QByteArray(100000, 'o'));
        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(u"bmV3"_s, u"same.traj"_s, true));
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.path, path);
        QCOMPARE(readFile(path), QByteArray("new"));
        QCOMPARE(filesBelow(m_base), QStringList{u"BrontaviDownload/same.traj"_s});
    }

    // What is at the final name already is replaced as a directory entry:
    // a link there is not followed, so the file it points to (outside the
    // downloads folder) is never written, on every path a page can take.
    void linkAtTheFinalNameIsReplaced_data()
    {
        QTest::addColumn<QString>("way");  // "base64", "data" or "http"
        QTest::addColumn<bool>("dangling");
        for (const QString &way : {u"base64"_s, u"data"_s, u"http"_s}) {
            QTest::addRow("%s, link to a file", qPrintable(way)) << way << false;
            QTest::addRow("%s, dangling link", qPrintable(way)) << way << true;
        }
    }

    void linkAtTheFinalNameIsReplaced()
    {
#ifndef Q_OS_UNIX
        QSKIP("symbolic links need privileges on Windows; the shortcut case is in the Win32 tests");
#else
        QFETCH(QString, way);
        QFETCH(bool, dangling);
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(u"users-own-file.txt"_s);
        if (!dangling)
            writeFile(outside, "the user's own file");
        const QString finalPath = savedPath(u"BrontaviDownload"_s, u"target.txt"_s);
        QDir().mkpath(QFileInfo(finalPath).path());
        QVERIFY(QFile::link(outside, finalPath));

        const QByteArray content("the page's content");
        QFuture<QString> future;
        if (way == u"base64") {
            future = FileUtils::downloadFile(QString::fromLatin1(content.toBase64()), u"target.txt"_s, true);
        } else if (way == u"data") {
            future = FileUtils::downloadFile(u"data:text/plain;base64,"_s + QString::fromLatin1(content.toBase64()),
                                             u"target.txt"_s);
        } else {
            m_server.setResponse(u"/files/target.txt"_s, {200, content});
            future = FileUtils::downloadFile(m_server.url(u"/files/target.txt"_s));
        }
        const DownloadOutcome outcome = awaitDownload(future);

        QVERIFY2(!outcome.error, outcome.error ? outcome.error->what() : "");
        QCOMPARE(outcome.path, finalPath);
        QVERIFY(!QFileInfo(finalPath).isSymLink());
        QCOMPARE(readFile(finalPath), content);
        if (dangling)
            QVERIFY(!QFileInfo::exists(outside));
        else
            QCOMPARE(readFile(outside), QByteArray("the user's own file"));
        QCOMPARE(filesBelow(m_base), QStringList{u"BrontaviDownload/target.txt"_s});
#endif
    }

    // Names shortened to a limit in UTF-16 units (Windows: the name, and
    // what is left of the path limit), in bytes of UTF-8 (Linux), or both
    // (Wine): whole user-visible characters come off.
    void fittedToALimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("fits") << u"a.traj"_s << 219 << 0 << u"a.traj"_s;
        QTest::newRow("too long") << QString(300, u'a') + u".traj"_s << 219 << 0 << QString(214, u'a') + u".traj"_s;
        QTest::newRow("a pair is two units, kept whole") << u"\U0001F916"_s.repeated(20) + u".traj"_s << 20 << 0
                                                         << u"\U0001F916"_s.repeated(7) + u".traj"_s;
        QTest::newRow("a pair is four bytes, kept whole") << u"\U0001F916"_s.repeated(20) + u".traj"_s << 0 << 20
                                                          << u"\U0001F916"_s.repeated(3) + u".traj"_s;
        QTest::newRow("a combining mark stays with its letter") << u"e\u0301"_s.repeated(10) + u".traj"_s << 12
                                                                << 0 << u"e\u0301"_s.repeated(3) + u".traj"_s;
        QTest::newRow("a flag is one character") << u"\U0001F1E9\U0001F1EA"_s.repeated(5) + u".traj"_s << 15 << 0
                                                 << u"\U0001F1E9\U0001F1EA"_s.repeated(2) + u".traj"_s;
        QTest::newRow("both, the bytes tighter") << QString(100, u'程') + u".traj"_s << 200 << 50
                                                 << QString(15, u'程') + u".traj"_s;
        QTest::newRow("both, the units tighter") << QString(100, u'程') + u".traj"_s << 20 << 255
                                                 << QString(15, u'程') + u".traj"_s;
        QTest::newRow("a device name left over") << u"CONSOLE.traj"_s << 8 << 0 << u"_CO.traj"_s;
        // One character longer than the limit (a page can put hundreds of
        // marks on a letter) is cut between code points.
        QTest::newRow("a character longer than the limit") << u"a"_s + QString(300, u'\u0301') + u".traj"_s << 0
                                                           << 255 << u"a"_s + QString(124, u'\u0301') + u".traj"_s;
        QTest::newRow("no room at all keeps a character") << u"abc.traj"_s << 4 << 0 << u"a.traj"_s;
        QTest::newRow("no room keeps a whole character") << u"\U0001F916bc.traj"_s << 4 << 0
                                                         << u"\U0001F916.traj"_s;
        // Windows drops dots and blanks at a name's end: none are left there.
        QTest::newRow("blanks where the cut falls") << u"ab  cd"_s << 4 << 0 << u"ab"_s;
        QTest::newRow("dots before the ending") << u"ab...cd.traj"_s << 9 << 0 << u"ab.traj"_s;
        QTest::newRow("nothing but blanks before the cut") << u"    x"_s << 3 << 0 << u"_"_s;
    }

    void fittedToALimit()
    {
        QFETCH(QString, name);
        QFETCH(int, units);
        QFETCH(int, bytes);
        QFETCH(QString, fitted);
        QCOMPARE(DownloadFileName::fitted(name, DownloadFileName::Limit{units, bytes}), fitted);
    }

    // The client's own fetch never sends credentials: not those of the
    // address, none the network layer would offer. A request for a password
    // ends the download with the message that says so.
    void passwordRequestEndsTheDownload_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("challengeHeader");
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<bool>("credentialsInAddress");
        QTest::newRow("basic") << 401 << QByteArray("WWW-Authenticate") << QByteArray("Basic realm=\"robot\"")
                               << false;
        QTest::newRow("basic, credentials in the address")
            << 401 << QByteArray("WWW-Authenticate") << QByteArray("Basic realm=\"robot\"") << true;
        QTest::newRow("ntlm, credentials in the address")
            << 401 << QByteArray("WWW-Authenticate") << QByteArray("NTLM") << true;
        QTest::newRow("negotiate") << 401 << QByteArray("WWW-Authenticate") << QByteArray("Negotiate") << false;
        QTest::newRow("digest, credentials in the address")
            << 401 << QByteArray("WWW-Authenticate") << QByteArray("Digest realm=\"robot\", nonce=\"abc\", qop=\"auth\"")
            << true;
        QTest::newRow("proxy") << 407 << QByteArray("Proxy-Authenticate") << QByteArray("Basic realm=\"proxy\"")
                               << true;
    }

    void passwordRequestEndsTheDownload()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, challengeHeader);
        QFETCH(QByteArray, challenge);
        QFETCH(bool, credentialsInAddress);
        TestHttpServer::Response response(status, "who are you?");
        response.headers.append({challengeHeader, challenge});
        m_server.setResponse(u"/secure/backup.traj"_s, response);
        const qsizetype requestsBefore = m_server.requests().size();
        QString url = m_server.url(u"/secure/backup.traj?x=1"_s);
        m_server.setResponse(u"/secure/backup.traj?x=1"_s, response);
        if (credentialsInAddress)
            url.replace(u"http://"_s, u"http://op:hunter9@"_s);

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(url));

        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->failure.reason, DownloadFailure::Reason::passwordRequested);
        QCOMPARE(outcome.error->failure.describe(),
                 u"The robot asked for a password: downloads never send one, so the file was not saved"_s);
        const QString code = QString::number(status);
        QCOMPARE(outcome.error->message, u"下载过程中发生错误: DownloadException(code: "_s + code
                                             + u", message: 下载失败，状态码: "_s + code + u")"_s);
        // One request, and nothing in it to prove who the user is.
        QCOMPARE(m_server.requests().size(), requestsBefore + 1);
        const QByteArray request = m_server.requests().last().toLower();
        QVERIFY2(!request.contains("authorization:"), request.constData());
        QVERIFY(!request.contains("op:") && !request.contains(QByteArray("op:hunter9").toBase64().toLower()));
        QCOMPARE(filesBelow(m_base), QStringList());
        // Nor is the password in the log.
        const QString log = writtenLog();
        QVERIFY(!log.contains(u"hunter9"_s));
        QVERIFY(log.contains(u"从 URL 下载: "_s + m_server.url(u"/secure/backup.traj?x=1"_s)));
    }

    // A redirect is followed only to the same scheme, without credentials.
    void redirects()
    {
        const auto redirect = [](const QByteArray &location) {
            TestHttpServer::Response response(302, QByteArray());
            response.headers.append({"Location", location});
            return response;
        };
        const QByteArray other = QByteArray::number(m_server.port());
        m_server.setResponse(u"/to-https.traj"_s, redirect("https://127.0.0.1:" + other + "/moved.traj"));
        m_server.setResponse(u"/to-credentials.traj"_s, redirect("http://op:hunter9@127.0.0.1:" + other + "/moved.traj"));
        m_server.setResponse(u"/same.traj"_s, redirect("/moved.traj"));
        m_server.setResponse(u"/moved.traj"_s, {200, "moved here"});

        const DownloadOutcome https = awaitDownload(FileUtils::downloadFile(m_server.url(u"/to-https.traj"_s)));
        QVERIFY(https.error);
        QCOMPARE(https.error->failure.reason, DownloadFailure::Reason::redirectRefused);
        QCOMPARE(https.error->failure.describe(),
                 u"The robot did not deliver the file: it sent the download on to another kind of address, which is "
                 u"not followed: https"_s);
        const DownloadOutcome credentials =
            awaitDownload(FileUtils::downloadFile(m_server.url(u"/to-credentials.traj"_s)));
        QVERIFY(credentials.error);
        QCOMPARE(credentials.error->failure.reason, DownloadFailure::Reason::redirectRefused);
        QVERIFY(!writtenLog().contains(u"hunter9"_s));
        for (const QByteArray &request : m_server.requests())
            QVERIFY2(!request.contains("/moved.traj"), request.constData());
        QCOMPARE(filesBelow(m_base), QStringList());

        // Within the scheme it goes on as before.
        const DownloadOutcome same = awaitDownload(FileUtils::downloadFile(m_server.url(u"/same.traj"_s)));
        QVERIFY2(!same.error, same.error ? same.error->what() : "");
        QCOMPARE(readFile(same.path), QByteArray("moved here"));
    }

    void folderNotWritable()
    {
        // A file where the sub-folder should be.
        writeFile(m_base + u"/BrontaviDownload"_s, "in the way");
        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(u"SGk="_s, u"x.traj"_s, true));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, -1);
        QVERIFY(outcome.error->message.startsWith(u"下载过程中发生错误: "_s));
        QCOMPARE(outcome.error->failure.reason, DownloadFailure::Reason::folderNotCreated);
        QCOMPARE(outcome.error->failure.detail, m_base + m_nativeSeparator + u"BrontaviDownload"_s);
        QCOMPARE(readFile(m_base + u"/BrontaviDownload"_s), QByteArray("in the way"));
    }

    // --- the base folder -----------------------------------------------------

    void destination_data()
    {
        QTest::addColumn<QString>("downloads");
        QTest::addColumn<bool>("homeHasDownloads");
        QTest::addColumn<QString>("expected"); // "<home>" stands for the home folder

        QTest::newRow("platform folder") << u"/srv/share/Downloads"_s << true << u"/srv/share/Downloads"_s;
        QTest::newRow("backslashes") << u"C:\\Users\\me\\Downloads"_s << false << u"C:/Users/me/Downloads"_s;
        QTest::newRow("home Downloads") << QString() << true << u"<home>/Downloads"_s;
        QTest::newRow("home itself") << QString() << false << u"<home>"_s;
    }

    void destination()
    {
        QFETCH(QString, downloads);
        QFETCH(bool, homeHasDownloads);
        QFETCH(QString, expected);
        QTemporaryDir home;
        if (homeHasDownloads)
            QDir(home.path()).mkdir(u"Downloads"_s);
        ScriptedPlatform platform(Platform::instance());
        platform.downloads = downloads;
        platform.home = home.path();
        Platform::setInstanceForTesting(&platform);

        QCOMPARE(awaitText(FileUtils::getDefaultDestinationDirectory()),
                 expected.replace(u"<home>"_s, home.path()));
    }

    void savedIntoHomeWithoutDownloads()
    {
        QTemporaryDir home;
        ScriptedPlatform platform(Platform::instance());
        platform.downloads = QString();
        platform.home = home.path();
        Platform::setInstanceForTesting(&platform);

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(u"SGk="_s, u"p.traj"_s, true));
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.path, home.path() + m_nativeSeparator + u"BrontaviDownload"_s + m_nativeSeparator
                                   + u"p.traj"_s);
        QCOMPARE(readFile(outcome.path), QByteArray("Hi"));
    }

    void noFolderKnown()
    {
        ScriptedPlatform platform(Platform::instance());
        platform.downloads = QString();
        platform.home = QString();
        Platform::setInstanceForTesting(&platform);
        QCOMPARE(awaitText(FileUtils::getDefaultDestinationDirectory()), QString());
        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(u"SGk="_s, u"p.traj"_s, true));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, -1);
        QCOMPARE(outcome.error->failure.reason, DownloadFailure::Reason::noFolder);
    }

    // --- the storage permission ----------------------------------------------

    void permission_data()
    {
        QTest::addColumn<Platform::PermissionStatus>("answer");
        QTest::addColumn<QString>("message"); // empty: the download goes ahead
        QTest::addColumn<QString>("said");    // what the message bar says of it (in English)
        using S = Platform::PermissionStatus;
        QTest::newRow("granted on request") << S::granted << QString() << QString();
        QTest::newRow("denied") << S::denied << u"用户拒绝了存储权限请求"_s << u"The storage permission was denied"_s;
        QTest::newRow("permanently denied") << S::permanentlyDenied << u"用户永久拒绝了存储权限请求"_s
                                            << u"The storage permission was denied for good"_s;
        QTest::newRow("restricted") << S::restricted << u"存储权限请求状态未知: restricted"_s
                                    << u"The storage permission request ended as: restricted"_s;
        QTest::newRow("limited") << S::limited << u"存储权限请求状态未知: limited"_s
                                 << u"The storage permission request ended as: limited"_s;
    }

    void permission()
    {
        QFETCH(Platform::PermissionStatus, answer);
        QFETCH(QString, message);
        QFETCH(QString, said);
        ScriptedPlatform platform(Platform::instance());
        platform.status = Platform::PermissionStatus::denied;
        platform.answer = answer;
        Platform::setInstanceForTesting(&platform);
        m_server.setResponse(u"/p.traj"_s, {200, "robot"});

        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(m_server.url(u"/p.traj"_s)));

        QCOMPARE(platform.requests, 1);
        if (message.isEmpty()) {
            QVERIFY(!outcome.error);
            QCOMPARE(readFile(outcome.path), QByteArray("robot"));
            return;
        }
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code, -2);
        QCOMPARE(outcome.error->message, message);
        QCOMPARE(outcome.error->failure.describe(), said);
        QCOMPARE(filesBelow(m_base), QStringList());
        QVERIFY(writtenLog().contains(message));
    }

    void permissionAlreadyGranted()
    {
        ScriptedPlatform platform(Platform::instance());
        Platform::setInstanceForTesting(&platform);
        const DownloadOutcome outcome = awaitDownload(FileUtils::downloadFile(u"SGk="_s, u"g.traj"_s, true));
        QVERIFY(!outcome.error);
        QCOMPARE(platform.requests, 0);
    }

    // --- how callers continue ------------------------------------------------

    void continuationsOnTheCallersThread()
    {
        QObject context;
        QThread *success = nullptr;
        QThread *failure = nullptr;
        std::optional<DownloadException> caught;
        FileUtils::downloadFile(u"SGk="_s, u"c.traj"_s, true).then(&context, [&](const QString &) {
            success = QThread::currentThread();
        });
        FileUtils::downloadFile(u"not base64"_s, u"c.traj"_s, true)
            .then(&context, [](const QString &) {})
            .onFailed(&context, [&](const DownloadException &e) {
                failure = QThread::currentThread();
                caught = e;
            });
        QVERIFY(QTest::qWaitFor([&] { return success && failure; }, 20000));
        QCOMPARE(success, QThread::currentThread());
        QCOMPARE(failure, QThread::currentThread());
        QVERIFY(caught);
        QCOMPARE(caught->code, -1);
    }
};

KESTROVA_TEST_MAIN(TestFileUtils, QCoreApplication)
#include "tst_file_utils.moc"
