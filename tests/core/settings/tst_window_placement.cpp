// Where the main window opens: the first start on screens of every size and
// scaling, a remembered placement on the screens that are there now (one
// that is gone, one that got smaller), and the remembered form read back
// from the real preferences store.

#include "core/settings/preferences.h"
#include "core/settings/window_placement.h"
#include "support/log_reader.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QSettings>

#include "app_version.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(WindowPlacement)

namespace {
// A screen of `width` x `height` device pixels at `scale`, with a taskbar of
// `taskbar` device pixels at its bottom: its available area in the
// device-independent pixels the window is placed in.
QRect screenArea(int width, int height, qreal scale, int taskbar = 0, QPoint at = {})
{
    return QRect(at, QSize(qFloor(width / scale), qFloor((height - taskbar) / scale)));
}

// The frame of a window on Windows 10 at 100 %: borders and the title bar.
const QMargins windowsFrame(8, 31, 8, 8);

QString storedText()
{
    Preferences::instance().waitForWrites();
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(KESTROVA_COMPANY_NAME),
                       QStringLiteral(KESTROVA_APP_NAME));
    return settings.value(QString::fromLatin1(SavedWindowPlacement::storageKey)).toString();
}
} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Preferences::instance().remove(QString::fromLatin1(SavedWindowPlacement::storageKey));
        Preferences::instance().waitForWrites();
    }

    void firstStart_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<bool>("maximiseWhenSmall");
        QTest::addColumn<WindowPlacement>("expected");
        // Room for the preferred size: centred, never maximised.
        QTest::newRow("1920x1080 at 100 %, taskbar")
            << screenArea(1920, 1080, 1.0, 40) << QMargins() << true << WindowPlacement{{320, 120, 1280, 800}, false};
        QTest::newRow("1920x1080 at 100 %, windows frame")
            << screenArea(1920, 1080, 1.0, 40) << windowsFrame << true
            << WindowPlacement{{320, 131, 1280, 800}, false};
        QTest::newRow("2560x1440 at 125 %")
            << screenArea(2560, 1440, 1.25, 48) << QMargins() << true << WindowPlacement{{384, 157, 1280, 800}, false};
        QTest::newRow("exactly 1280x800")
            << screenArea(1280, 800, 1.0) << QMargins() << true << WindowPlacement{{0, 0, 1280, 800}, false};
        QTest::newRow("second screen right of the first")
            << screenArea(1920, 1200, 1.0, 0, {1920, 0}) << QMargins() << false
            << WindowPlacement{{2240, 200, 1280, 800}, false};
        // No room: as large as fits, maximised where that is the habit.
        QTest::newRow("1366x768, taskbar, windows frame")
            << screenArea(1366, 768, 1.0, 40) << windowsFrame << true << WindowPlacement{{43, 31, 1280, 689}, true};
        QTest::newRow("1366x768, not maximised")
            << screenArea(1366, 768, 1.0) << QMargins() << false << WindowPlacement{{43, 0, 1280, 768}, false};
        QTest::newRow("1024x768 panel pc")
            << screenArea(1024, 768, 1.0) << QMargins() << false << WindowPlacement{{0, 0, 1024, 768}, false};
        QTest::newRow("1920x1080 at 150 %")
            << screenArea(1920, 1080, 1.5) << QMargins() << true << WindowPlacement{{0, 0, 1280, 720}, true};
        QTest::newRow("1920x1080 at 150 %, taskbar, windows frame")
            << screenArea(1920, 1080, 1.5, 60) << windowsFrame << true << WindowPlacement{{8, 31, 1264, 641}, true};
        QTest::newRow("1920x1080 at 200 %")
            << screenArea(1920, 1080, 2.0) << QMargins() << false << WindowPlacement{{0, 0, 960, 540}, false};
        QTest::newRow("1280x1024 at 100 %: wide enough, not high enough")
            << screenArea(1280, 1024, 1.0, 40) << windowsFrame << true << WindowPlacement{{8, 103, 1264, 800}, true};
    }

    void firstStart()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(bool, maximiseWhenSmall);
        QFETCH(WindowPlacement, expected);
        const WindowPlacement placement = WindowFit::firstStart(available, frame, maximiseWhenSmall);
        QCOMPARE(placement.geometry, expected.geometry);
        QCOMPARE(placement.maximized, expected.maximized);
        // The whole window, frame and all, is on the screen.
        QVERIFY(available.contains(placement.geometry.marginsAdded(frame)));
        // And the smallest size it allows is no larger.
        const QSize minimum = WindowFit::minimumSizeOn(available, frame);
        QVERIFY(placement.geometry.width() >= minimum.width() && placement.geometry.height() >= minimum.height());
    }

    void minimumSize_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("1024x768") << screenArea(1024, 768, 1.0) << QSize(900, 560);
        QTest::newRow("1920x1080 at 150 %") << screenArea(1920, 1080, 1.5) << QSize(900, 560);
        QTest::newRow("1920x1080 at 200 %") << screenArea(1920, 1080, 2.0) << QSize(900, 540);
        QTest::newRow("1366x768 at 150 %") << screenArea(1366, 768, 1.5) << QSize(900, 512);
    }

    void minimumSize()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, minimum);
        QCOMPARE(WindowFit::minimumSizeOn(available, QMargins()), minimum);
    }

    void restore_data()
    {
        QTest::addColumn<WindowPlacement>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<int>("primary");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<WindowPlacement>("expected");
        const QRect fullHd = screenArea(1920, 1080, 1.0, 40);
        const QRect rightOfIt = screenArea(1920, 1080, 1.0, 40, {1920, 0});
        QTest::newRow("where it was")
            << WindowPlacement{{200, 100, 1000, 700}, false} << QList<QRect>{fullHd} << 0 << QMargins()
            << WindowPlacement{{200, 100, 1000, 700}, false};
        QTest::newRow("maximised, where it was")
            << WindowPlacement{{200, 100, 1000, 700}, true} << QList<QRect>{fullHd} << 0 << QMargins()
            << WindowPlacement{{200, 100, 1000, 700}, true};
        QTest::newRow("on the second screen, still there")
            << WindowPlacement{{2100, 50, 1500, 900}, false} << QList<QRect>{fullHd, rightOfIt} << 0 << QMargins()
            << WindowPlacement{{2100, 50, 1500, 900}, false};
        QTest::newRow("on a screen that is gone")
            << WindowPlacement{{2100, 50, 1500, 900}, false} << QList<QRect>{fullHd} << 0 << QMargins()
            << WindowPlacement{{210, 70, 1500, 900}, false};
        QTest::newRow("maximised on a screen that is gone")
            << WindowPlacement{{2100, 50, 1500, 900}, true} << QList<QRect>{fullHd} << 0 << QMargins()
            << WindowPlacement{{210, 70, 1500, 900}, true};
        QTest::newRow("on a screen that is gone, the primary one second")
            << WindowPlacement{{-1800, 50, 1000, 700}, false} << QList<QRect>{rightOfIt, fullHd} << 1 << QMargins()
            << WindowPlacement{{460, 170, 1000, 700}, false};
        QTest::newRow("a gone screen, larger than the one left")
            << WindowPlacement{{2100, 0, 2400, 1400}, false} << QList<QRect>{screenArea(1366, 768, 1.0)} << 0
            << QMargins() << WindowPlacement{{0, 0, 1366, 768}, false};
        QTest::newRow("partly over the right and bottom edges")
            << WindowPlacement{{1500, 700, 1000, 600}, false} << QList<QRect>{fullHd} << 0 << QMargins()
            << WindowPlacement{{920, 440, 1000, 600}, false};
        QTest::newRow("title bar above the top edge")
            << WindowPlacement{{100, 10, 1000, 700}, false} << QList<QRect>{fullHd} << 0 << windowsFrame
            << WindowPlacement{{100, 31, 1000, 700}, false};
        QTest::newRow("straddling two screens, more on the second")
            << WindowPlacement{{1700, 100, 1000, 700}, false} << QList<QRect>{fullHd, rightOfIt} << 0 << QMargins()
            << WindowPlacement{{1920, 100, 1000, 700}, false};
        // The user raised the scaling since: the screen has fewer pixels.
        QTest::newRow("1920x1080 now at 150 %")
            << WindowPlacement{{320, 120, 1280, 800}, false} << QList<QRect>{screenArea(1920, 1080, 1.5)} << 0
            << QMargins() << WindowPlacement{{0, 0, 1280, 720}, false};
        QTest::newRow("1920x1080 now at 200 %, windows frame")
            << WindowPlacement{{100, 100, 1280, 800}, false} << QList<QRect>{screenArea(1920, 1080, 2.0)} << 0
            << windowsFrame << WindowPlacement{{8, 31, 944, 501}, false};
        QTest::newRow("smaller than the window allows")
            << WindowPlacement{{100, 100, 300, 200}, false} << QList<QRect>{fullHd} << 0 << QMargins()
            << WindowPlacement{{100, 100, 900, 560}, false};
        QTest::newRow("no screen known")
            << WindowPlacement{{5000, 5000, 300, 200}, true} << QList<QRect>{} << 0 << QMargins()
            << WindowPlacement{{5000, 5000, 300, 200}, true};
    }

    void restore()
    {
        QFETCH(WindowPlacement, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(int, primary);
        QFETCH(QMargins, frame);
        QFETCH(WindowPlacement, expected);
        const WindowPlacement placement = WindowFit::restore(saved, screens, primary, frame);
        QCOMPARE(placement.geometry, expected.geometry);
        QCOMPARE(placement.maximized, expected.maximized);
        if (!screens.isEmpty()) {
            const QRect outer = placement.geometry.marginsAdded(frame);
            QVERIFY(std::any_of(screens.cbegin(), screens.cend(), [&](const QRect &area) { return area.contains(outer); }));
        }
    }

    void storedForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as written") << u"{\"height\":720,\"maximized\":true,\"width\":1280,\"x\":-1280,\"y\":0}"_s << true;
        QTest::newRow("not json") << u"1280x800"_s << false;
        QTest::newRow("an array") << u"[0,0,1280,800]"_s << false;
        QTest::newRow("no maximized") << u"{\"x\":0,\"y\":0,\"width\":1280,\"height\":800}"_s << false;
        QTest::newRow("maximized a number") << u"{\"x\":0,\"y\":0,\"width\":1280,\"height\":800,\"maximized\":1}"_s << false;
        QTest::newRow("no width") << u"{\"x\":0,\"y\":0,\"height\":800,\"maximized\":false}"_s << false;
        QTest::newRow("zero height") << u"{\"x\":0,\"y\":0,\"width\":1280,\"height\":0,\"maximized\":false}"_s << false;
        QTest::newRow("a fraction") << u"{\"x\":0.5,\"y\":0,\"width\":1280,\"height\":800,\"maximized\":false}"_s << false;
        QTest::newRow("far outside") << u"{\"x\":1e12,\"y\":0,\"width\":1280,\"height\":800,\"maximized\":false}"_s << false;
        QTest::newRow("a text for a number") << u"{\"x\":\"0\",\"y\":0,\"width\":1280,\"height\":800,\"maximized\":false}"_s << false;
        QTest::newRow("very long") << u"{\"x\":0,\"y\":0,\"width\":1280,\"height\":800,\"maximized\":false,\"pad\":\"%1\"}"_s.arg(QString(2000, u'a')) << false;
    }

    void storedForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QString error;
        const std::optional<WindowPlacement> placement = WindowPlacement::fromStored(text, &error);
        QCOMPARE(placement.has_value(), valid);
        QCOMPARE(error.isEmpty(), valid);
        if (valid) {
            QCOMPARE(*placement, (WindowPlacement{{-1280, 0, 1280, 720}, true}));
            QCOMPARE(WindowPlacement::fromStored(placement->toStored()), placement);
        }
    }

    void savedAcrossRuns()
    {
        QVERIFY(!SavedWindowPlacement::load());
        const WindowPlacement placement{{-1500, 40, 1100, 650}, true};
        SavedWindowPlacement::save(placement);
        QCOMPARE(storedText(), placement.toStored());
        // The next run reads the store anew.
        Preferences::instance().reload();
        QCOMPARE(SavedWindowPlacement::load(), placement);
    }

    void unreadableStoredValueIsNone()
    {
        LogReader log;
        Preferences::instance().setString(QString::fromLatin1(SavedWindowPlacement::storageKey), u"{\"x\":"_s);
        Preferences::instance().reload();
        QVERIFY(!SavedWindowPlacement::load());
        QCOMPARE(LogReader::count(log.take(), u"读取窗口位置失败: not a JSON object"_s, u"warning"_s), 1);
    }
};

KESTROVA_TEST_MAIN(TestWindowPlacement, QCoreApplication)
#include "tst_window_placement.moc"
