#include "gui/pages/home/robot_table_model.h"

#include "core/generated/l10n.h"
#include "core/outside_text.h"
#include "gui/palette.h"

#include <QFont>

#include <utility>

RobotTableModel::RobotTableModel(DeviceManager *deviceManager, QObject *parent)
    : QAbstractTableModel(parent)
    , m_deviceManager(deviceManager)
    , m_rows(deviceManager->devices())
{
}

int RobotTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RobotTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString RobotTableModel::statusLabel(RobotStatus status)
{
    switch (status) {
    case RobotStatus::connectable:
        return S::current().connectable();
    case RobotStatus::occupied:
        return S::current().occupied();
    case RobotStatus::unavailable:
        break;
    }
    return S::current().unavailable();
}

QColor RobotTableModel::statusColor(RobotStatus status)
{
    switch (status) {
    case RobotStatus::connectable:
        return Palette::available.color();
    case RobotStatus::occupied:
        return Palette::occupied.color();
    case RobotStatus::unavailable:
        break;
    }
    return Palette::unavailable.color();
}

QVariant RobotTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const RobotDevice &device = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            // As sent, but shown for what it holds: a control character or
            // a bidirectional override appears as its escape.
            return OutsideText::visible(device.name());
        case AddressColumn:
            return device.ip();
        case StatusColumn:
            return statusLabel(device.status());
        }
        break;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        if (index.column() == StatusColumn)
            return statusColor(device.status());
        return Palette::text.color();
    case Qt::FontRole:
        if (index.column() == StatusColumn) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        break;
    case StatusRole:
        return int(device.status());
    case OpenRole:
        return isOpen(device);
    case Qt::ToolTipRole:
        if (index.column() == NameColumn && isOpen(device))
            return S::current().robotOpenInTab();
        break;
    }
    return {};
}

void RobotTableModel::setOpenRobots(const QSet<QString> &hosts)
{
    if (hosts == m_openRobots)
        return;
    m_openRobots = hosts;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1),
                           {OpenRole, Qt::ToolTipRole});
}

bool RobotTableModel::isOpen(const RobotDevice &device) const
{
    return m_openRobots.contains(device.ip());
}

QVariant RobotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return S::current().name();
    case AddressColumn:
        return S::current().address();
    case StatusColumn:
        return S::current().status();
    }
    return {};
}

bool RobotTableModel::rowMatches(int row) const
{
    const QList<RobotDevice> &live = m_deviceManager->devices();
    return row >= 0 && row < m_rows.size() && row < live.size() && m_rows.at(row).isEqual(live.at(row));
}

void RobotTableModel::apply(const DeviceListChange &change)
{
    if (!m_deviceManager)
        return;
    const QList<RobotDevice> &live = m_deviceManager->devices();
    const int row = change.index;
    switch (change.kind) {
    case DeviceListChange::Kind::unchanged:
        return;
    case DeviceListChange::Kind::inserted:
        // A newcomer at the front waits for the others that arrive in the
        // same turn of the event loop; they become rows together.
        if (row == 0 && live.size() == m_rows.size() + m_pendingInserts + 1) {
            if (m_pendingInserts++ == 0)
                QMetaObject::invokeMethod(this, &RobotTableModel::insertPending, Qt::QueuedConnection);
            return;
        }
        insertPending();
        if (row < 0 || row > m_rows.size() || row >= live.size())
            break;
        beginInsertRows(QModelIndex(), row, row);
        m_rows.insert(row, live.at(row));
        endInsertRows();
        break;
    case DeviceListChange::Kind::replaced:
        insertPending();
        if (row < 0 || row >= m_rows.size() || row >= live.size())
            break;
        m_rows[row] = live.at(row);
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
        break;
    case DeviceListChange::Kind::removed:
        insertPending();
        if (row < 0 || row >= m_rows.size())
            break;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        break;
    case DeviceListChange::Kind::reordered:
        reorder();
        return;
    case DeviceListChange::Kind::reset:
        resync();
        return;
    }
    // One row changed; the rest must still be what the service holds. A
    // cheap check of the changed place and the length; a mismatch (a stop
    // nobody told us about) falls back to taking the whole list.
    if (m_rows.size() != live.size()
        || (change.kind != DeviceListChange::Kind::removed && !rowMatches(row)))
        resync();
}

void RobotTableModel::insertPending()
{
    const int count = std::exchange(m_pendingInserts, 0);
    if (count == 0 || !m_deviceManager)
        return;
    const QList<RobotDevice> &live = m_deviceManager->devices();
    if (live.size() != m_rows.size() + count) {
        resync();
        return;
    }
    beginInsertRows(QModelIndex(), 0, count - 1);
    QList<RobotDevice> rows = live.mid(0, count);
    rows.append(m_rows);
    m_rows = std::move(rows);
    endInsertRows();
    if (!rowMatches(0))
        resync();
}

void RobotTableModel::reorder()
{
    insertPending();
    const QList<RobotDevice> &live = m_deviceManager->devices();
    if (live.size() != m_rows.size()) {
        resync();
        return;
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (a view's hover, current row) follow their robot.
    QHash<QString, int> newRow;
    newRow.reserve(live.size());
    for (int i = 0; i < live.size(); ++i)
        newRow.insert(live.at(i).ip(), i);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex &old : persistent) {
        const int to = newRow.value(m_rows.at(old.row()).ip(), -1);
        moved.append(to < 0 ? QModelIndex() : index(to, old.column()));
    }
    m_rows = live;
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RobotTableModel::resync()
{
    m_pendingInserts = 0;  // taken with the whole list
    if (!m_deviceManager)
        return;
    const QList<RobotDevice> &live = m_deviceManager->devices();
    bool same = live.size() == m_rows.size();
    for (int i = 0; same && i < live.size(); ++i)
        same = m_rows.at(i).isEqual(live.at(i));
    if (same)
        return;
    beginResetModel();
    m_rows = live;
    endResetModel();
}

void RobotTableModel::retranslate()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, StatusColumn), index(int(m_rows.size()) - 1, StatusColumn),
                           {Qt::DisplayRole});
}
