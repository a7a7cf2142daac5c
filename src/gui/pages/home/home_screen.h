#pragma once

#include "core/device/device_manager.h"
#include "core/device/robot_device.h"
#include "core/logger/logger_manager.h"
#include "gui/dialog/manual_connect_dialog.h"
#include "gui/widgets/page.h"

#include <QList>

#include <functional>

class EmptyRobotList;
class HeaderCell;
class HomeBottomBar;
class QDialog;
class QStackedWidget;
class RobotTableModel;
class RobotTableView;
class TextController;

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
// Clicking a connectable robot (or Enter on it), the manual-connection
// button and the history button emit connectRequested /
// manualConnectionRequested / historyRequested; the program's wiring
// answers them with the connection dialogs, which end in _addToHistory and
// _openWebView. A right click on a robot offers to copy its address or to
// open its web interface in the system browser.
//
// The screen keeps the connection history (newest first, at most 10, no two
// entries with the same address and name), loaded from the preferences store
// when it is first shown and stored again after every change, and the text of
// the manual-connection field between openings of that dialog.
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

    // Makes the page that shows a robot's web interface; `url` is the full
    // address with its language parameter. Set by the program's wiring.
    using ConnectionPageFactory = std::function<Page *(const QString &url, const QString &version)>;
    void setConnectionPageFactory(ConnectionPageFactory factory) { m_connectionPageFactory = std::move(factory); }

    // The connection history, newest first. The history dialog may empty
    // it in place.
    QList<RobotDevice> &history() { return _history; }
    // The manual-connection field's text, kept between openings.
    TextController *ipController() const { return _ipController; }
    FormKey *formKey() { return &_formKey; }

    // Puts `device` at the front of the history (dropping its earlier entry
    // with the same address and name, keeping 10) and stores the history in
    // the background.
    void _addToHistory(const RobotDevice &device);

    // Connects to `address` (an IPv4 address, with or without a port, or an
    // "http://" address): logs "准备连接的设备地址：" + the web-interface
    // URL (ConnectionUrl, in the language shown now), stops discovery (the
    // table empties) and opens the connection page with the URL and
    // `version` over this screen; discovery starts again when that page
    // has closed, whatever it returned. When the page cannot be opened:
    // logs "WebView 打开失败: " + the error, hands the URL to the system
    // browser when the platform can open it, and resumes discovery.
    void _openWebView(const QString &address, const QString &version);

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
    void _saveHistory();
    void _loadHistory();
    void showRowMenu(int row, const QPoint &position);
    bool isLogViewerAvailable() const;

    const std::function<void()> onToggleLanguage;
    QString _sortKey = QStringLiteral("name");
    bool _isAscending = true;
    DeviceManager *_deviceManager;
    LoggerManager m_logger;
    QList<RobotDevice> _history;
    TextController *_ipController;
    FormKey _formKey;
    ConnectionPageFactory m_connectionPageFactory;

    RobotTableModel *m_model;
    QList<HeaderCell *> m_headerCells;
    QStackedWidget *m_tableArea;
    RobotTableView *m_table;
    EmptyRobotList *m_empty;
    HomeBottomBar *m_bottomBar;
};
