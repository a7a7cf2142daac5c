#pragma once

#include "core/device/robot_device.h"
#include "gui/pages/home/home_actions.h"
#include "gui/widgets/page.h"

#include <QList>

class ConnectingOverlay;
class DeviceManager;
class EmptyRobotList;
class HeaderCell;
class HomeBottomBar;
class QStackedWidget;
class RobotFilterModel;
class RobotSearchField;
class RobotTableModel;
class RobotTableView;

// The main screen: a search field above the live table of robots found on
// the network (name, address, status), newest first until the user sorts it
// by a click on a column title (only then is that column marked); the empty
// state when no robot is known, or when the search hides every robot; and
// the bottom bar with the version and the buttons for language, manual
// connection, history, help, about and the "more" menu (third-party
// licences, log viewer, robot networks).
//
// The search (RobotFilterModel: name or address, as the user types) is not
// kept anywhere: Ctrl+F puts the keyboard in its field, Escape there clears
// it. The table shows only the rows it leaves, with everything else as
// before: the service's order, live changes, the keyboard, clicks and the
// row menu, which report the robot of the row shown.
//
// The screen draws and reports; it decides nothing beyond its own table. The
// table follows the discovery service it is given (its change notifications,
// row by row), whoever starts and stops that service. Every request of the
// user is answered by the program's wiring (ProgramWiring): the bottom bar's
// buttons and menu entries are the screen's actions (actions()), whose
// `triggered` the wiring connects and whose visibility it sets; a robot
// chosen in the table (click, or Enter on the current row, whatever its
// status), the empty state's help and the row menu's two entries (a right
// click on a robot offers to copy its address or to open its web interface
// in the system browser) are signals.
//
// The screen keeps the text of the manual-connection field between openings
// of that dialog, and gives the keyboard to the table whenever it has it.
class HomeScreen : public Page
{
    Q_OBJECT

public:
    explicit HomeScreen(DeviceManager *deviceManager, QWidget *parent = nullptr);
    ~HomeScreen() override;

    DeviceManager *deviceManager() const { return m_deviceManager; }
    RobotTableModel *tableModel() const { return m_model; }
    // The rows the view shows: the table model's, less those the search hides.
    RobotFilterModel *filterModel() const { return m_filter; }
    RobotSearchField *searchField() const { return m_search; }
    RobotTableView *tableView() const { return m_table; }
    EmptyRobotList *emptyState() const { return m_empty; }
    HomeBottomBar *bottomBar() const { return m_bottomBar; }
    HeaderCell *headerCell(const QString &key) const;

    // The column the user sorted the table by last, and the direction;
    // empty until the user sorts: the table is in arrival order then, and
    // no column is marked.
    const QString &sortKey() const { return m_sortKey; }
    bool isAscending() const { return m_isAscending; }

    // The screen's commands, owned by the screen.
    const HomeActions &actions() const { return m_actions; }

    // While the program prepares a connection to `address` (it asks the
    // address for its robot's record): the screen takes no input and, after
    // a glance, shows that it is connecting (ConnectingOverlay).
    void showConnecting(const QString &address);
    // The screen takes input again; the keyboard goes back to the table.
    void hideConnecting();
    ConnectingOverlay *connectingOverlay() const { return m_connecting; }

Q_SIGNALS:
    // A robot of the table was chosen (click, or Enter on the current row).
    void connectRequested(const RobotDevice &device);
    // The empty state's "No robots found?".
    void deviceNotFoundHelpRequested();
    // The row menu's entries, for the robot at `ip`.
    void copyAddressRequested(const QString &ip);
    void openInBrowserRequested(const QString &ip);

protected:
    void pageEntered() override;
    void pageRemoved() override;
    void retranslate() override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildSearchBar();
    QWidget *buildTableHeader();
    HeaderCell *buildHeaderCell(const QString &key);
    void sortBy(const QString &key);
    void updateHeader();
    void updateEmptyState();
    void onRowClicked(int row);
    void showRowMenu(int row, const QPoint &position);

    QString m_sortKey;
    bool m_isAscending = true;
    DeviceManager *m_deviceManager;
    HomeActions m_actions;

    RobotTableModel *m_model;
    RobotFilterModel *m_filter;
    RobotSearchField *m_search;
    QList<HeaderCell *> m_headerCells;
    QStackedWidget *m_tableArea;
    RobotTableView *m_table;
    EmptyRobotList *m_empty;
    HomeBottomBar *m_bottomBar;
    ConnectingOverlay *m_connecting;
};
