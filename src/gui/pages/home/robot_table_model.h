#pragma once

#include "core/device/device_manager.h"
#include "core/device/robot_device.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>

// The robot table's rows: one per entry of the discovery service's live
// list, in its order, with three columns (name, address, status).
//
// The model follows the service's change notifications one by one: a new
// robot is one inserted row, a changed robot one updated row, a robot that
// left one removed row, a sort one layout change, a reset the whole list
// taken anew. New robots that arrive in one turn of the event loop (when
// thousands answer a probe) become rows together, at the next turn, or
// before any other change is applied: the rows are always a state of the
// list the view can show. It keeps its own copy of
// the list so that views see the state before and after each change.
// stopDiscovery() empties the service's list without a notification; call
// resync() afterwards (and whenever the list may have changed unseen).
class RobotTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, AddressColumn, StatusColumn, ColumnCount };
    // Qt::UserRole: the row's RobotStatus as an int.
    static constexpr int StatusRole = Qt::UserRole;
    // Qt::UserRole + 1: whether the row's robot is open in a tab.
    static constexpr int OpenRole = Qt::UserRole + 1;

    explicit RobotTableModel(DeviceManager *deviceManager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The column titles (Name, Address, Status), which screen readers say
    // with the cells.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const RobotDevice &device(int row) const { return m_rows.at(row); }
    const QList<RobotDevice> &devices() const { return m_rows; }

    // Applies one notification of the service.
    void apply(const DeviceListChange &change);
    // Makes the rows equal to the service's list if they differ.
    void resync();
    // The status labels and column titles are texts of the current
    // language: asks views to draw them anew.
    void retranslate();

    // The hosts of the robots open in tabs (a robot's web interface on any
    // port): the rows of these addresses are marked.
    void setOpenRobots(const QSet<QString> &hosts);
    bool isOpen(const RobotDevice &device) const;

    // The label and the colour of a status in the table.
    static QString statusLabel(RobotStatus status);
    static QColor statusColor(RobotStatus status);

private:
    bool rowMatches(int row) const;
    void reorder();
    // The robots inserted at the front since the last call, as one block.
    void insertPending();

    QPointer<DeviceManager> m_deviceManager;
    QList<RobotDevice> m_rows;
    QSet<QString> m_openRobots;
    int m_pendingInserts = 0;  // newcomers at the front of the list, not rows yet
};
