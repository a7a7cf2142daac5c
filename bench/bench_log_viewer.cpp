// The log viewer with large files, and the log export against zip(1).
//
//   build/bench/bench_log_viewer [tail|export] [folder]   (figures on standard error)
//
// Files are written into `folder` (default: a temporary folder in the
// current directory, removed afterwards); they need about 1.8 GB.
//   tail:   the viewer page (offscreen) shows a 10 MiB file, then a 1 GiB
//           file: time from the selection until the last 200 lines are laid
//           out and painted, and the growth of the peak resident size during
//           that. Goal: under 100 ms and 16 MiB for both, i.e. no growth with
//           the file's size.
//   export: seven 100 MiB daily files exported by the program, and by
//           `zip -1 -j` of the same files, alternately, twice each; the best
//           time of each, their ratio (goal at most 1.2) and the program's
//           peak resident growth (goal under 64 MiB).

#include "core/generated/l10n.h"
#include "core/log_viewer/export_manifest.h"
#include "core/log_viewer/log_export.h"
#include "core/log_viewer/log_viewer_state.h"
#include "gui/pages/log_viewer/log_viewer_page.h"
#include "gui/theme.h"
#include "gui/widgets/page_stack.h"
#include "support/bench_report.h"
#include "support/process_memory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// At least `bytes` of log entries in the program's layout, all different,
// ending with a whole entry.
bool writeLogFile(const QString &path, qint64 bytes, int seed)
{
    if (QFileInfo(path).size() >= bytes)
        return true;  // kept from an earlier run into the same folder
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    qint64 entry = qint64(seed) * 100000000;
    while (file.size() < bytes) {
        block.clear();
        while (block.size() < (1 << 20)) {
            block += "#0   LoggerManager.info (src/core/logger/logger_manager.cpp:140)\n"
                     "#1   DeviceManager._removeDevice (src/core/device/device_manager.cpp:"
                     + QByteArray::number(100 + entry % 300) + ")\n2024-05-06 09:"
                     + QByteArray::number(10 + entry / 60000 % 50) + ":" + QByteArray::number(10 + entry / 1000 % 50)
                     + "." + QByteArray::number(100 + entry % 900) + "\n💡 设备离线: 192.168.1."
                     + QByteArray::number(entry % 250) + " entry " + QByteArray::number(entry) + "\n";
            ++entry;
        }
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

double megabytes(qint64 kib)
{
    return kib / 1024.0;
}

struct TailFigure
{
    double msecs = -1;
    double peakGrowthMiB = -1;
};

TailFigure showTail(LogViewerPage *page, const QString &path)
{
    LogViewerState *state = page->state();
    QListView *view = page->lineView();
    const QString lastLine = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        file.seek(file.size() - 4096);
        const QList<QByteArray> lines = file.readAll().split('\n');
        return QString::fromUtf8(lines.at(lines.size() - 2));
    }();
    const qint64 base = Bench::statusKiB("VmRSS");
    Bench::resetPeak();
    QElapsedTimer timer;
    timer.start();
    state->selectLogFile(path);
    while (!(view->isVisible() && view->model()->rowCount() == 200
             && view->model()->index(199, 0).data().toString() == lastLine)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() > 60000)
            return {};
    }
    view->doItemsLayout();
    view->viewport()->grab();  // laid out and painted
    TailFigure figure;
    figure.msecs = timer.nsecsElapsed() / 1e6;
    figure.peakGrowthMiB = megabytes(Bench::statusKiB("VmHWM") - base);
    return figure;
}

int benchTail(const QString &folder)
{
    const QString logs = folder + u"/logs"_s;
    QDir().mkpath(logs);
    const QString small = logs + u"/20240505.log"_s, large = logs + u"/20240506.log"_s;
    Bench::say(u"tail: writing a 10 MiB and a 1 GiB file"_s);
    if (!writeLogFile(small, 10ll << 20, 1) || !writeLogFile(large, 1ll << 30, 2)) {
        Bench::say(u"tail: cannot write the files"_s);
        return 1;
    }
    PageStack stack;
    stack.resize(1280, 800);
    auto *page = new LogViewerPage({{}, [logs] { return logs; }});
    stack.push(new Page);
    stack.push(page);
    stack.show();
    if (!QTest::qWaitForWindowExposed(&stack)) {
        Bench::say(u"tail: the window was not shown"_s);
        return 1;
    }
    if (!QTest::qWaitFor([page] { return page->state()->hasLogFiles() && !page->state()->isLoading(); }, 60000)) {
        Bench::say(u"tail: the page did not list the files"_s);
        return 1;
    }
    // Warm up the page's code paths with the other file first.
    for (int round = 0; round < 3; ++round) {
        const TailFigure smallFigure = showTail(page, small);
        const TailFigure largeFigure = showTail(page, large);
        Bench::say(u"tail round %1: 10 MiB file %2 ms, peak +%3 MiB; 1 GiB file %4 ms, peak +%5 MiB; "
                   "time ratio 1 GiB / 10 MiB %6"_s.arg(round + 1)
                       .arg(smallFigure.msecs, 0, 'f', 1).arg(smallFigure.peakGrowthMiB, 0, 'f', 1)
                       .arg(largeFigure.msecs, 0, 'f', 1).arg(largeFigure.peakGrowthMiB, 0, 'f', 1)
                       .arg(largeFigure.msecs / smallFigure.msecs, 0, 'f', 2));
    }
    Bench::say(u"tail goal: under 100 ms and under 16 MiB for both files"_s);
    return 0;
}

int benchExport(const QString &folder)
{
    const QString zip = QStandardPaths::findExecutable(u"zip"_s);
    if (zip.isEmpty()) {
        Bench::say(u"export: zip(1) is not installed"_s);
        return 1;
    }
    const QString logs = folder + u"/export-logs"_s;
    QDir().mkpath(logs);
    QStringList files;
    Bench::say(u"export: writing seven 100 MiB files"_s);
    for (int day = 0; day < 7; ++day) {
        const QString path = logs + u"/202405%1.log"_s.arg(10 - day, 2, 10, QLatin1Char('0'));
        if (!writeLogFile(path, 100ll << 20, 10 + day)) {
            Bench::say(u"export: cannot write the files"_s);
            return 1;
        }
        files << path;
    }
    const QByteArray manifest = ExportManifest::content(ExportManifest::currentPlatformName(),
                                                        std::nullopt, std::nullopt);
    const QString ours = folder + u"/documents"_s, theirs = folder + u"/reference.zip"_s;
    double best = 1e9, bestReference = 1e9, peak = 0;
    qint64 ourSize = 0, referenceSize = 0;
    for (int round = 0; round < 2; ++round) {
        QFile::remove(theirs);
        QElapsedTimer timer;
        timer.start();
        QProcess::execute(zip, QStringList{u"-q"_s, u"-1"_s, u"-j"_s, theirs} + files);
        const double reference = timer.nsecsElapsed() / 1e9;
        bestReference = std::min(bestReference, reference);
        referenceSize = QFileInfo(theirs).size();

        const qint64 base = Bench::statusKiB("VmRSS");
        Bench::resetPeak();
        timer.restart();
        const LogExport::Result result = LogExport::exportLogs(files, manifest, ours, QDateTime::currentDateTime());
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!result.ok()) {
            Bench::say(u"export failed: "_s + result.error);
            return 1;
        }
        best = std::min(best, seconds);
        peak = std::max(peak, megabytes(Bench::statusKiB("VmHWM") - base));
        ourSize = QFileInfo(result.path).size();
        Bench::say(u"export round %1: program %2 s, zip -1 -j %3 s, ratio %4"_s.arg(round + 1)
                       .arg(seconds, 0, 'f', 2).arg(reference, 0, 'f', 2).arg(seconds / reference, 0, 'f', 3));
    }
    Bench::say(u"export best: program %1 s, zip -1 -j %2 s, ratio %3 (goal <= 1.2); peak resident growth "
               "%4 MiB (goal < 64); archive %5 MiB, zip's %6 MiB"_s
                   .arg(best, 0, 'f', 2).arg(bestReference, 0, 'f', 2).arg(best / bestReference, 0, 'f', 3)
                   .arg(peak, 0, 'f', 1).arg(ourSize / 1048576.0, 0, 'f', 1).arg(referenceSize / 1048576.0, 0, 'f', 1));
    QFile::remove(theirs);
    QDir(ours).removeRecursively();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(app);
    S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
    const QStringList args = app.arguments().mid(1);
    const QString what = args.value(0);
    std::optional<QTemporaryDir> temporary;
    QString folder = args.value(1);
    if (folder.isEmpty()) {
        temporary.emplace(QDir::currentPath() + u"/bench_log_viewer-XXXXXX"_s);
        folder = temporary->path();
    }
    int result = 0;
    if (what.isEmpty() || what == u"tail")
        result |= benchTail(folder);
    if (what.isEmpty() || what == u"export")
        result |= benchExport(folder);
    return result;
}
