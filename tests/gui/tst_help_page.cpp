// The help page: its navigation jumps to the sections, and the log
// directory card shows and copies the real path.

#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "gui/pages/help/help_page.h"
#include "gui/theme.h"
#include "gui/widgets/click_area.h"
#include "gui/widgets/page_stack.h"
#include "gui/support/gui_test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(HelpPage::Section)

class TestHelpPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
    }

    void init()
    {
        m_stack = std::make_unique<PageStack>();
        // Small enough that the content scrolls, but not to the last section.
        m_stack->resize(1000, 640);
        m_page = new HelpPage;
        m_stack->push(m_page);
        m_stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_stack.get()));
    }

    void cleanup() { m_stack.reset(); }

    void navigationEntries()
    {
        const QStringList expected{u"Help Overview"_s,
                                   u"Common Issues"_s,
                                   u"Robot Not Found"_s,
                                   u"Connection Failed"_s,
                                   u"Control Interface Not Loading"_s,
                                   u"Log Management"_s,
                                   u"Log Directory Location"_s,
                                   u"Log Viewer"_s,
                                   u"Log Analysis"_s,
                                   u"Frequently Asked Questions"_s,
                                   u"How to manually connect to a robot?"_s,
                                   u"How to switch languages?"_s,
                                   u"How to view connection history?"_s};
        QCOMPARE(m_page->navigationEntries().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(m_page->navigationText(i), expected.at(i));
        const auto *column = m_page->findChild<QScrollArea *>(u"helpNavigation"_s);
        QVERIFY(column);
        QCOMPARE(column->width(), HelpPage::navigationWidth);
        QCOMPARE(column->height(), m_page->height() - 56);
    }

    void navigationScrollsToTheTopOfItsSection_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<HelpPage::Section>("section");
        QTest::newRow("Common Issues") << 1 << HelpPage::Section::commonIssues;
        QTest::newRow("Connection Failed: its section") << 3 << HelpPage::Section::commonIssues;
        QTest::newRow("Log Analysis: the section, not the card") << 8 << HelpPage::Section::logManagement;
        QTest::newRow("Log Management") << 5 << HelpPage::Section::logManagement;
        QTest::newRow("FAQ: as far as it scrolls") << 9 << HelpPage::Section::faq;
        QTest::newRow("last question") << 12 << HelpPage::Section::faq;
    }

    void navigationScrollsToTheTopOfItsSection()
    {
        QFETCH(int, entry);
        QFETCH(HelpPage::Section, section);
        QCOMPARE(m_page->navigationTarget(entry), section);

        QScrollBar *bar = m_page->contentArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QWidget *target = m_page->sectionWidget(section);
        const int top = target->mapTo(m_page->contentArea()->widget(), QPoint(0, 0)).y();
        const int expected = qMin(top, bar->maximum());
        if (section == HelpPage::Section::faq)
            QVERIFY2(top > bar->maximum(), "the window is meant to be too short to bring the FAQ to the top");

        QElapsedTimer since;
        since.start();
        QTest::mouseClick(m_page->navigationEntries().at(entry), Qt::LeftButton);
        // Animated: not there at once, there after half a second.
        QTest::qWait(100);
        QVERIFY(bar->value() != expected);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), expected, 2000);
        QVERIFY(since.elapsed() >= HelpPage::scrollDurationMsecs - 50);
        // The section's title is now at the top of the visible area.
        if (expected == top)
            QCOMPARE(target->mapTo(m_page->contentArea()->viewport(), QPoint(0, 0)).y(), 0);

        // And back up from there, to the first section's top (below the
        // column's 16 pixels of space).
        QTest::mouseClick(m_page->navigationEntries().at(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 16, 2000);
    }

    void copyPutsTheShownPathOnTheClipboard()
    {
        // Before the log manager has answered: no path, nothing to copy.
        HelpPage fresh;
        QVERIFY(!fresh.copyButton()->isEnabled());
        QCOMPARE(fresh.pathLabel()->text(), QString());

        QTRY_VERIFY(m_page->copyButton()->isEnabled());
        const QString path = LoggerManager().getLogDirectoryPath().result();
        QCOMPARE(m_page->pathLabel()->text(), path);
        QVERIFY(m_page->pathLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(m_page->copyButton()->text(), u"Copy"_s);

        QGuiApplication::clipboard()->setText(u"something else"_s);
        QElapsedTimer since;
        since.start();
        QTest::mouseClick(m_page->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), m_page->pathLabel()->text());
        QCOMPARE(m_page->copyButton()->text(), u"Copied"_s);
        QTest::qWait(1500);
        QCOMPARE(m_page->copyButton()->text(), u"Copied"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->copyButton()->text(), u"Copy"_s, 2000);
        QVERIFY(since.elapsed() >= HelpPage::copiedMsecs);
    }

    void eachPressSchedulesItsOwnReturn()
    {
        QTRY_VERIFY(m_page->copyButton()->isEnabled());
        QElapsedTimer since;
        since.start();
        QTest::mouseClick(m_page->copyButton(), Qt::LeftButton);
        QTest::qWait(1000);
        QTest::mouseClick(m_page->copyButton(), Qt::LeftButton);
        // The first press's return comes two seconds after the first press.
        QTRY_COMPARE_WITH_TIMEOUT(m_page->copyButton()->text(), u"Copy"_s, 2000);
        QVERIFY(since.elapsed() < 2900);
    }

    void languageChange()
    {
        S::load(AppLocale{u"zh"_s, std::nullopt, u"CN"_s});
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_page, &change);
        QCOMPARE(m_page->navigationText(9), u"常见问题解答"_s);
        QCOMPARE(m_page->copyButton()->text(), u"复制"_s);
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
    }

private:
    std::unique_ptr<PageStack> m_stack;
    HelpPage *m_page = nullptr;
};

KESTROVA_GUI_TEST_MAIN(TestHelpPage)
#include "tst_help_page.moc"
