// The start-up screen: the picture covering the window, its log line, and
// the home screen in its place after two seconds.

#include "core/generated/l10n.h"
#include "gui/main_window.h"
#include "gui/pages/home/home_bottom_bar.h"
#include "gui/pages/home/home_screen.h"
#include "gui/splash.h"
#include "gui/theme.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "support/log_reader.h"
#include "support/loopback_robots.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/shown_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The mean difference of two images of one size, per channel (0..255).
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                   + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}
} // namespace

class TestSplashScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
    }

    void coverRect_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("wider window") << QSizeF(1920, 1080) << QSizeF(2000, 800) << QRectF(0, -162.5, 2000, 1125);
        QTest::newRow("taller window") << QSizeF(1920, 1080) << QSizeF(1280, 800) << QRectF(-71.111, 0, 1422.222, 800);
        QTest::newRow("portrait window") << QSizeF(1920, 1080) << QSizeF(540, 960) << QRectF(-583.333, 0, 1706.667, 960);
        QTest::newRow("same shape") << QSizeF(1920, 1080) << QSizeF(960, 540) << QRectF(0, 0, 960, 540);
        QTest::newRow("small picture grows") << QSizeF(100, 100) << QSizeF(300, 100) << QRectF(0, -100, 300, 300);
    }

    void coverRect()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, area);
        QFETCH(QRectF, expected);
        const QRectF rect = SplashScreen::coverRect(picture, area);
        QVERIFY2(qAbs(rect.x() - expected.x()) < 0.01 && qAbs(rect.y() - expected.y()) < 0.01
                     && qAbs(rect.width() - expected.width()) < 0.01 && qAbs(rect.height() - expected.height()) < 0.01,
                 qPrintable(u"got %1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
        // Covered completely, proportions kept, cut evenly on both sides.
        QVERIFY(rect.contains(QRectF(QPointF(0, 0), area).adjusted(0.01, 0.01, -0.01, -0.01)));
        QVERIFY(qAbs(rect.width() / rect.height() - picture.width() / picture.height()) < 1e-6);
        QVERIFY(qAbs(rect.left() + rect.right() - area.width()) < 0.01);
        QVERIFY(qAbs(rect.top() + rect.bottom() - area.height()) < 0.01);
    }

    void drawsThePictureCroppedNotLetterboxed_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("very wide") << QSize(1200, 300);
        QTest::newRow("portrait") << QSize(400, 800);
    }

    void drawsThePictureCroppedNotLetterboxed()
    {
        QFETCH(QSize, size);
        SplashScreen splash;
        splash.resize(size);
        const QImage shown = splash.grab().toImage();

        // What covering means, computed on its own: scale until both sides
        // are filled, then take the middle.
        const QImage picture(QString::fromLatin1(SplashScreen::picturePath));
        QVERIFY(!picture.isNull());
        const QImage scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QImage expected = scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                                            size.width(), size.height());
        // Letter-boxing would fill bands with splashBackground instead.
        QImage letterboxed(size, QImage::Format_RGB32);
        letterboxed.fill(QColor(0xFF, 0xF5, 0xF0));
        {
            QPainter painter(&letterboxed);
            const QImage fitted = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted);
        }
        const double toCover = meanDifference(shown, expected);
        QVERIFY2(toCover < 3.0, qPrintable(QString::number(toCover)));
        QVERIFY(meanDifference(shown, letterboxed) > 3 * toCover + 1.0);
    }

    void replacedByTheHomeScreenAfterTwoSeconds()
    {
        LoopbackRobots robots;

        QElapsedTimer shown;
        shown.start();
        MainWindow root(AppLocale{u"en"_s, std::nullopt, u"US"_s}, robots.collaborators());
        root.show();
        QVERIFY(qobject_cast<SplashScreen *>(shownPage(root.pageStack())));
        QTest::qWait(1500);
        QVERIFY(qobject_cast<SplashScreen *>(shownPage(root.pageStack())));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<HomeScreen *>(shownPage(root.pageStack())), 2000);
        QVERIFY(shown.elapsed() >= SplashScreen::displayMsecs);
        // Replaced, not covered: nothing to go back to.
        QCOMPARE(root.pageStack()->depth(), 1);
        QVERIFY(!root.pageStack()->pop());

        // The home screen's language button switches the root's language.
        auto *home = qobject_cast<HomeScreen *>(shownPage(root.pageStack()));
        home->bottomBar()->languageButton()->click();
        QVERIFY(root.locale().has_value());
        QCOMPARE(root.locale()->languageCode, u"zh"_s);

        const QString log = writtenLog();
        const qsizetype splashLine = log.indexOf(u"应用启动，进入启动画面"_s);
        const qsizetype homeLine = log.indexOf(u"进入主页面"_s);
        QVERIFY(splashLine >= 0);
        QVERIFY(homeLine > splashLine);
    }

    void aPageOverTheStartUpScreenStays()
    {
        LoopbackRobots robots;
        PageStack stack;
        ProgramWiring wiring(&stack, robots.collaborators());
        wiring.showSplashScreen();
        auto *above = new Page;
        stack.push(above);
        QTest::qWait(SplashScreen::displayMsecs + 200);
        // The page above is not replaced; the start-up screen waits below it.
        QCOMPARE(shownPage(&stack), above);
        QCOMPARE(stack.depth(), 2);
        QVERIFY(stack.pop());
        QVERIFY(qobject_cast<HomeScreen *>(shownPage(&stack)));
        QCOMPARE(stack.depth(), 1);
    }
};

KESTROVA_GUI_TEST_MAIN(TestSplashScreen)
#include "tst_splash_screen.moc"
