#pragma once

#include "core/device/device_manager.h"
#include "core/device/robot_device.h"
#include "core/logger/logger_manager.h"
#include "gui/widgets/page.h"

#include <functional>

class EmptyRobotList;
class HeaderCell;
class HomeBottomBar;
class QDialog;
class QStackedWidget;
class RobotTableModel;
class RobotTableView;

// The main screen: the live table of robots found on the network (name,
// address, status), sortable by a click on a column title; the empty state
// with its help when no robot is known; and the bottom bar with the version
// and the buttons for language, manual connection, history, help, about and
// the "more" menu (third-party licences, log viewer).
//
// The screen owns one discovery service. It starts discovery when first
// shown and stops it when removed. The table follows the service's change
// notifications row by row.
//
// Clicking a connectable robot, the manual-connection button and the
// history button emit connectRequested / manualConnectionRequested /
// historyRequested: the connection flow answers them with its dialogs.
class HomeScreen : public Page
{
    Q_OBJECT

public:
    // How long the message about an occupied or unavailable robot stays.
    static constexpr int messageMsecs = 1000;

    explicit HomeScreen(std::function<void()> onToggleLanguage, QWidget *parent = nullptr);
    ~HomeScreen() override;

    // Discovery settings for every home screen made afterwards (nullptr:
    // the product's). Tests and tools use it so that no probe ever reaches
    // a real network interface.
    static void setDiscoveryOptionsForTesting(const DiscoveryOptions *options);

    DeviceManager *deviceManager() const { return _deviceManager; }
    RobotTableModel *tableModel() const { return m_model; }
    RobotTableView *tableView() const { return m_table; }
    EmptyRobotList *emptyState() const { return m_empty; }
    HomeBottomBar *bottomBar() const { return m_bottomBar; }
    HeaderCell *headerCell(const QString &key) const;

    const QString &sortKey() const { return _sortKey; }
    bool isAscending() const { return _isAscending; }

Q_SIGNALS:
    // A connectable robot was clicked.
    void connectRequested(const RobotDevice &device);
    void manualConnectionRequested();
    void historyRequested();

protected:
    void pageEntered() override;
    void pageRemoved() override;
    void retranslate() override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildTableHeader();
    HeaderCell *_buildHeaderCell(const QString &key);
    void _sort(const QString &key);
    void updateHeader();
    void updateEmptyState();
    void onRowClicked(int row);
    void showMessage(const QString &text);
    void _showDeviceNotFoundHelpDialog();
    void _showLogViewer();
    void _showHelpViewer();
    void _showAboutViewer();
    void showLicensePage();
    void reloadSavedLanguage();

    const std::function<void()> onToggleLanguage;
    QString _sortKey = QStringLiteral("name");
    bool _isAscending = true;
    DeviceManager *_deviceManager;
    LoggerManager m_logger;

    RobotTableModel *m_model;
    QList<HeaderCell *> m_headerCells;
    QStackedWidget *m_tableArea;
    RobotTableView *m_table;
    EmptyRobotList *m_empty;
    HomeBottomBar *m_bottomBar;
};
