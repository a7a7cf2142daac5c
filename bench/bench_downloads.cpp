// Download speed and memory of FileUtils::downloadFile.
//
// Run by hand (not part of CTest), from the build folder:
//
//     cmake --build build --target bench_downloads && ./build/bench/bench_downloads
//     ./build/bench/bench_downloads --size-mib 1024 --base64-mib 50 --rounds 5
//
// 1. HTTP: a file of --size-mib MiB is served over loopback by a child process
//    (this program with --serve) and fetched alternately by `curl -s -o` and
//    by FileUtils::downloadFile into the same folder, --rounds times each.
//    Prints each time, the best and the median throughput of each, their
//    ratios (ours / curl) and the growth of this process's resident memory
//    during each of our downloads (peak resident size minus the size before
//    it started). On a shared machine single rounds vary a lot: compare the
//    medians of several rounds.
// 2. Base64: a --base64-mib MiB Base64 text (the length of the text) saved
//    with isBase64 = true: time and growth of peak resident memory above the
//    memory held before the call (which includes the text itself).
// 3. The file system under the downloads folder: --size-mib MiB written
//    with plain write() calls of 32 KiB (HttpDownload::writeBlockSize),
//    64 KiB, 1 MiB and 4 MiB, twice each: time and system CPU time, the
//    figures the block size is chosen by.
//
// Memory figures need Linux (/proc/self/status, /proc/self/clear_refs).

#include "core/download/download_exception.h"
#include "core/download/file_utils.h"
#include "core/download/http_download.h"
#include "support/bench_report.h"
#include "support/process_memory.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Bench::print;

constexpr qint64 MiB = 1 << 20;

// Serves `size` bytes to every GET until killed. Prints the port first.
int serve(qint64 size)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    print(QString::number(server.serverPort()));
    QByteArray chunk(MiB, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i * 31 + i / 4096);
    for (;;) {
        if (!server.waitForNewConnection(-1))
            continue;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray head;
        while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(10000))
            head += socket->readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      + QByteArray::number(size) + "\r\nConnection: close\r\n\r\n");
        for (qint64 sent = 0; sent < size && socket->state() == QAbstractSocket::ConnectedState;) {
            const qint64 n = qMin<qint64>(chunk.size(), size - sent);
            socket->write(chunk.constData(), n);
            sent += n;
            while (socket->bytesToWrite() > 2 * MiB && socket->waitForBytesWritten(10000)) {
            }
        }
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(10000)) {
        }
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(10000);
    }
}

struct Run
{
    double seconds = 0;
    double cpu = 0;
    qint64 growthKiB = -1;
    QString error;
};

Run measure(const QFuture<QString> &started, qint64 baseKiB, const QElapsedTimer &timer)
{
    QFutureWatcher<QString> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<QString>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(started);
    if (!started.isFinished())
        loop.exec();
    Run run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    const qint64 peak = Bench::statusKiB("VmHWM");
    run.growthKiB = baseKiB >= 0 && peak >= 0 ? peak - baseKiB : -1;
    try {
        started.result();
    } catch (const DownloadException &e) {
        run.error = e.toString();
    }
    return run;
}

Run ours(const QString &url)
{
    const qint64 base = Bench::statusKiB("VmRSS");
    Bench::resetPeak();
    const double cpu = Bench::processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    Run run = measure(FileUtils::downloadFile(url, u"ours.bin"_s), base, timer);
    run.cpu = Bench::processCpuSeconds() - cpu;
    return run;
}

Run curl(const QString &url, const QString &target)
{
    const double cpu = Bench::childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(u"curl"_s, {u"-s"_s, u"-S"_s, u"-o"_s, target, url});
    Run run;
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        run.error = u"curl failed: "_s + QString::fromLocal8Bit(process.readAllStandardError());
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpu = Bench::childrenCpuSeconds() - cpu;
    return run;
}

#ifdef Q_OS_LINUX
struct WriteRun
{
    double seconds = 0;
    double systemSeconds = 0;
};

// Writes `size` bytes to a new file at `path` in pieces of `piece` bytes
// with write(2), then removes it.
WriteRun plainWrites(const QString &path, qint64 size, qint64 piece)
{
    QByteArray block(piece, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    WriteRun run;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return run;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(qMin(piece, size - done)));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    run.seconds = timer.nsecsElapsed() / 1e9;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    run.systemSeconds = (after.ru_stime.tv_sec - before.ru_stime.tv_sec)
                        + (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
    QFile::remove(path);
    return run;
}
#endif

QString mibPerSecond(qint64 bytes, double seconds)
{
    return QString::number(bytes / double(MiB) / seconds, 'f', 1) + u" MiB/s"_s;
}

QString mib(qint64 kib)
{
    return kib < 0 ? u"n/a"_s : QString::number(kib / 1024.0, 'f', 1) + u" MiB"_s;
}

} // namespace

int main(int argc, char *argv[])
{
    qint64 sizeMiB = 1024;
    qint64 base64MiB = 50;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i];
        const qint64 value = QByteArray(argv[i + 1]).toLongLong();
        if (option == "--serve") {
            QCoreApplication app(argc, argv);
            return serve(value);
        }
        if (option == "--size-mib")
            sizeMiB = value;
        else if (option == "--base64-mib")
            base64MiB = value;
        else if (option == "--rounds")
            rounds = int(value);
    }

    const QString home = TestSupport::setUpTemporaryHome();
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        QDir().mkpath(home + u"/Downloads"_s);
        const qint64 size = sizeMiB * MiB;

        QProcess server;
        server.start(QCoreApplication::applicationFilePath(), {u"--serve"_s, QString::number(size)});
        if (!server.waitForReadyRead(10000)) {
            print(u"server did not start"_s);
            return 1;
        }
        const QString url = u"http://127.0.0.1:"_s + QString::fromLatin1(server.readLine().trimmed()) + u"/file.bin"_s;
        const QString curlTarget = home + u"/Downloads/curl.bin"_s;

        print(u"== HTTP, %1 MiB over loopback, %2 rounds"_s.arg(sizeMiB).arg(rounds));
        QList<double> curlTimes;
        QList<double> ourTimes;
        qint64 worstGrowth = 0;
        for (int round = 1; round <= rounds; ++round) {
            const Run c = curl(url, curlTarget);
            if (!c.error.isEmpty() || QFileInfo(curlTarget).size() != size) {
                print(u"curl: "_s + c.error);
                status = 1;
                break;
            }
            QFile::remove(curlTarget);
            curlTimes.append(c.seconds);
            print(u"round %1 curl: %2 s, %3, CPU %4 s"_s.arg(round)
                      .arg(c.seconds, 0, 'f', 2)
                      .arg(mibPerSecond(size, c.seconds))
                      .arg(c.cpu, 0, 'f', 2));

            const Run o = ours(url);
            const QString saved = home + u"/Downloads/BrontaviDownload/ours.bin"_s;
            if (!o.error.isEmpty() || QFileInfo(saved).size() != size) {
                print(u"ours: "_s + o.error);
                status = 1;
                break;
            }
            QFile::remove(saved);
            ourTimes.append(o.seconds);
            worstGrowth = qMax(worstGrowth, o.growthKiB);
            print(u"round %1 ours: %2 s, %3, CPU %4 s, resident memory growth %5"_s.arg(round)
                      .arg(o.seconds, 0, 'f', 2)
                      .arg(mibPerSecond(size, o.seconds))
                      .arg(o.cpu, 0, 'f', 2)
                      .arg(mib(o.growthKiB)));
        }
        server.kill();
        server.waitForFinished();
        if (status == 0) {
            std::sort(curlTimes.begin(), curlTimes.end());
            std::sort(ourTimes.begin(), ourTimes.end());
            const double medianCurl = curlTimes.at(curlTimes.size() / 2);
            const double medianOurs = ourTimes.at(ourTimes.size() / 2);
            print(u"best: curl %1, ours %2, ratio %3"_s.arg(mibPerSecond(size, curlTimes.first()),
                                                          mibPerSecond(size, ourTimes.first()))
                      .arg(curlTimes.first() / ourTimes.first(), 0, 'f', 2));
            print(u"median: curl %1, ours %2, ratio %3 (goal >= 0.95)"_s
                      .arg(mibPerSecond(size, medianCurl), mibPerSecond(size, medianOurs))
                      .arg(medianCurl / medianOurs, 0, 'f', 2));
            print(u"largest resident memory growth %1 (goal < 32 MiB)"_s.arg(mib(worstGrowth)));
        }

        print(u"== Base64, %1 MiB of text"_s.arg(base64MiB));
        QByteArray bytes(base64MiB * MiB / 4 * 3, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        const QString text = QString::fromLatin1(bytes.toBase64());
        bytes.clear();
        bytes.squeeze();
        const qint64 base = Bench::statusKiB("VmRSS");
        Bench::resetPeak();
        QElapsedTimer timer;
        timer.start();
        const Run b = measure(FileUtils::downloadFile(text, u"base64.bin"_s, true), base, timer);
        if (!b.error.isEmpty()) {
            print(u"base64: "_s + b.error);
            status = 1;
        } else {
            print(u"base64: %1 s, peak memory growth %2 (text held by the caller: %3)"_s
                      .arg(b.seconds, 0, 'f', 2)
                      .arg(mib(b.growthKiB), mib(text.size() * 2 / 1024)));
        }

#ifdef Q_OS_LINUX
        print(u"== plain writes of %1 MiB into the downloads folder"_s.arg(sizeMiB));
        const QString path = home + u"/Downloads/writes.bin"_s;
        for (int round = 0; round < 2; ++round) {
            for (const qint64 piece : {HttpDownload::writeBlockSize, qint64(64 << 10), MiB, 4 * MiB}) {
                const WriteRun w = plainWrites(path, size, piece);
                print(u"%1 KiB pieces: %2 s, %3, system CPU %4 s"_s.arg(piece / 1024)
                          .arg(w.seconds, 0, 'f', 2)
                          .arg(mibPerSecond(size, w.seconds))
                          .arg(w.systemSeconds, 0, 'f', 2));
            }
        }
#endif
    }
    TestSupport::tearDownTemporaryHome();
    return status;
}
