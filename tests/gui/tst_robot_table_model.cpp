// The robot table's model follows the discovery service row by row: real
// UDP replies on loopback, real DeviceManager, no rebuild of the table.

#include "core/device/device_manager.h"
#include "core/generated/l10n.h"
#include "gui/palette.h"
#include "gui/pages/home/robot_table_model.h"
#include "support/loopback_robots.h"
#include "support/shifted_clock.h"
#include "gui/support/gui_test_main.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>


using namespace Qt::StringLiterals;

namespace {

QJsonObject reply(const QString &name, const QString &status)
{
    return QJsonObject{{u"name"_s, name}, {u"version"_s, u"7.6.0"_s}, {u"status"_s, status}};
}

QStringList column(const RobotTableModel &model, int column)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, column).data().toString());
    return values;
}
} // namespace

class TestRobotTableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
    }

    void init()
    {
        m_robots = std::make_unique<LoopbackRobots>();
        m_service = std::make_unique<DeviceManager>(m_robots->discoveryOptions());
        m_model = std::make_unique<RobotTableModel>(m_service.get());
        connect(m_service.get(), &DeviceManager::changed, m_model.get(), &RobotTableModel::apply);
        // Checks every signal of the model against its data as it goes.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
        m_service.reset();
        m_robots.reset();
    }

    void followsChangesRowByRow()
    {
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);

        m_robots->setRobot(u"127.0.0.41"_s, reply(u"Alpha"_s, u"connectable"_s));
        m_service->startDiscovery();
        QTRY_COMPARE(m_model->rowCount(), 1);
        m_robots->setRobot(u"127.0.0.42"_s, reply(u"Bravo"_s, u"occupied"_s));
        QTRY_COMPARE(m_model->rowCount(), 2);
        // The newest robot is the first row, as in the service's list.
        QCOMPARE(column(*m_model, RobotTableModel::NameColumn), (QStringList{u"Bravo"_s, u"Alpha"_s}));
        QCOMPARE(column(*m_model, RobotTableModel::AddressColumn), (QStringList{u"127.0.0.42"_s, u"127.0.0.41"_s}));
        QCOMPARE(inserted.count(), 2);

        // Repeated replies change nothing; a changed reply updates one row.
        const int probes = m_robots->probeCount();
        QTRY_VERIFY(m_robots->probeCount() >= probes + 3);
        QCOMPARE(changed.count(), 0);
        m_robots->setRobot(u"127.0.0.41"_s, reply(u"Alpha"_s, u"occupied"_s));
        QTRY_COMPARE(changed.count(), 1);
        const QList<QVariant> args = changed.first();
        QCOMPARE(args.at(0).toModelIndex().row(), 1);
        QCOMPARE(args.at(1).toModelIndex().row(), 1);
        QCOMPARE(m_model->device(1).status(), RobotStatus::occupied);

        // A robot that stops answering is aged out: one removed row.
        m_robots->removeRobot(u"127.0.0.42"_s);
        QVERIFY(m_clock.advanceUntil([&] { return removed.count() > 0; }));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(column(*m_model, RobotTableModel::NameColumn), (QStringList{u"Alpha"_s}));
        QCOMPARE(reset.count(), 0);
    }

    // Robots open in tabs are marked in their rows, whatever port their
    // tab's address named; the mark follows the tabs.
    void robotsOpenInTabsAreMarked()
    {
        m_robots->setRobot(u"127.0.0.41"_s, reply(u"Alpha"_s, u"connectable"_s));
        m_robots->setRobot(u"127.0.0.42"_s, reply(u"Bravo"_s, u"connectable"_s));
        m_service->startDiscovery();
        QTRY_COMPARE(m_model->rowCount(), 2);
        const auto marked = [this] {
            QStringList rows;
            for (int row = 0; row < m_model->rowCount(); ++row) {
                if (m_model->index(row, RobotTableModel::NameColumn).data(RobotTableModel::OpenRole).toBool())
                    rows.append(m_model->device(row).name());
            }
            return rows;
        };
        QCOMPARE(marked(), QStringList());
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        m_model->setOpenRobots({u"127.0.0.41"_s});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(marked(), QStringList({u"Alpha"_s}));
        const int alpha = m_model->device(0).name() == u"Alpha" ? 0 : 1;
        QCOMPARE(m_model->index(alpha, RobotTableModel::NameColumn).data(Qt::ToolTipRole).toString(),
                 u"Open in a tab"_s);
        QVERIFY(m_model->index(1 - alpha, RobotTableModel::NameColumn).data(Qt::ToolTipRole).isNull());
        // The same set again changes nothing.
        m_model->setOpenRobots({u"127.0.0.41"_s});
        QCOMPARE(changed.count(), 1);
        m_model->setOpenRobots({u"127.0.0.42"_s, u"127.0.0.9"_s});
        QCOMPARE(marked(), QStringList({u"Bravo"_s}));
        m_model->setOpenRobots({});
        QCOMPARE(marked(), QStringList());
    }

    void newcomersOfOneBurstBecomeRowsTogether()
    {
        // 40 robots answer the same probe: their replies are read in one go,
        // and the view gets them as a few blocks of rows, not 40 single ones.
        QStringList addresses;
        for (int host = 100; host < 140; ++host) {
            addresses.append(u"127.0.0.%1"_s.arg(host));
            m_robots->setRobot(addresses.last(), reply(u"R%1"_s.arg(host), u"connectable"_s));
        }
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        m_service->startDiscovery();
        QTRY_COMPARE(m_model->rowCount(), 40);
        QVERIFY2(inserted.count() < 40, qPrintable(QString::number(inserted.count())));
        int rows = 0;
        for (const QList<QVariant> &block : inserted)
            rows += block.at(2).toInt() - block.at(1).toInt() + 1;
        QCOMPARE(rows, 40);
        // In the service's order, newest first.
        QStringList live;
        for (const RobotDevice &device : m_service->devices())
            live.append(device.ip());
        QCOMPARE(column(*m_model, RobotTableModel::AddressColumn), live);
        QCOMPARE(QSet<QString>(live.cbegin(), live.cend()), QSet<QString>(addresses.cbegin(), addresses.cend()));
    }

    void sortIsOneLayoutChange()
    {
        m_robots->setRobot(u"127.0.0.9"_s, reply(u"Nine"_s, u"occupied"_s));
        m_robots->setRobot(u"127.0.0.10"_s, reply(u"Ten"_s, u"unavailable"_s));
        m_robots->setRobot(u"127.0.0.11"_s, reply(u"Eleven"_s, u"connectable"_s));
        m_service->startDiscovery();
        QTRY_COMPARE(m_model->rowCount(), 3);

        QSignalSpy layout(m_model.get(), &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
        const QPersistentModelIndex nine = m_model->index(
            int(column(*m_model, RobotTableModel::AddressColumn).indexOf(u"127.0.0.9"_s)), 0);
        m_service->sort(u"ip"_s, true);
        QCOMPARE(layout.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(column(*m_model, RobotTableModel::AddressColumn),
                 (QStringList{u"127.0.0.10"_s, u"127.0.0.11"_s, u"127.0.0.9"_s}));
        // A row the view holds on to follows its robot.
        QCOMPARE(nine.row(), 2);
        m_service->sort(u"status"_s, false);
        QCOMPARE(column(*m_model, RobotTableModel::StatusColumn),
                 (QStringList{u"Occupied"_s, u"Connectable"_s, u"Unavailable"_s}));
    }

    void statusCellsShowLabelAndColour_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::newRow("connectable") << u"connectable"_s << u"Connectable"_s << Palette::available.color();
        QTest::newRow("occupied") << u"occupied"_s << u"Occupied"_s << Palette::occupied.color();
        QTest::newRow("unavailable") << u"unavailable"_s << u"Unavailable"_s << Palette::unavailable.color();
        QTest::newRow("unknown text") << u"Connectable"_s << u"Unavailable"_s << Palette::unavailable.color();
    }

    void statusCellsShowLabelAndColour()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        m_robots->setRobot(u"127.0.0.50"_s, reply(u"R"_s, status));
        m_service->startDiscovery();
        QTRY_COMPARE(m_model->rowCount(), 1);
        const QModelIndex cell = m_model->index(0, RobotTableModel::StatusColumn);
        QCOMPARE(cell.data().toString(), label);
        QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), color);
        QVERIFY(cell.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(m_model->index(0, RobotTableModel::NameColumn).data(Qt::ForegroundRole).value<QColor>(),
                 Palette::text.color());
    }

    // A name shows what it holds: what would steer the text (an override
    // that shows "report\u202Efdp.exe" as "reportexe.pdf", a terminal
    // escape) appears as its escape; a long name is cut with "…".
    void namesShowWhatTheyHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"Kestrel Arm 01"_s << u"Kestrel Arm 01"_s;
        QTest::newRow("right-to-left override") << u"report\u202Efdp.exe"_s << u"report\\u202efdp.exe"_s;
        QTest::newRow("terminal escape and return") << u"Evil\u001b[2J\rR1"_s << u"Evil\\x1b[2J\\rR1"_s;
        QTest::newRow("isolates and marks") << u"A\u2067B\u2069\u200F"_s << u"A\\u2067B\\u2069\\u200f"_s;
        QTest::newRow("long") << QString(200, u'n') << QString(64, u'n') + u'…';
    }

    void namesShowWhatTheyHold()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        m_robots->setRobot(u"127.0.0.51"_s, reply(name, u"connectable"_s));
        m_service->startDiscovery();
        QTRY_COMPARE(m_model->rowCount(), 1);
        QCOMPARE(column(*m_model, RobotTableModel::NameColumn), QStringList{shown});
    }

    void stopThenResyncEmptiesTheTable()
    {
        m_robots->setRobot(u"127.0.0.60"_s, reply(u"R"_s, u"connectable"_s));
        m_service->startDiscovery();
        QTRY_COMPARE(m_model->rowCount(), 1);
        m_service->stopDiscovery();
        // The service empties its list without a word; the table learns it
        // when asked to look again.
        QCOMPARE(m_model->rowCount(), 1);
        m_model->resync();
        QCOMPARE(m_model->rowCount(), 0);
    }

    void restartAfterListeningErrorEmptiesTheTable()
    {
        m_robots->setRobot(u"127.0.0.61"_s, reply(u"R"_s, u"connectable"_s));
        m_service->startDiscovery();
        QTRY_COMPARE(m_model->rowCount(), 1);
        // The robot goes away; then the listening socket fails and the
        // service restarts by itself. The table follows at once, without
        // waiting for some robot to answer.
        m_robots->removeRobot(u"127.0.0.61"_s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QUdpSocket *socket = m_service->findChild<QUdpSocket *>();
        QVERIFY(socket);
        Q_EMIT socket->errorOccurred(QAbstractSocket::NetworkError);
        QCOMPARE(m_model->rowCount(), 0);
        QVERIFY(m_service->isDiscovering());
        m_service->stopDiscovery();
    }

private:
    ShiftedClock m_clock;
    std::unique_ptr<LoopbackRobots> m_robots;
    std::unique_ptr<DeviceManager> m_service;
    std::unique_ptr<RobotTableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

KESTROVA_GUI_TEST_MAIN(TestRobotTableModel)
#include "tst_robot_table_model.moc"
