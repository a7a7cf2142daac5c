#pragma once

#include "core/device/robot_search.h"

#include <QSortFilterProxyModel>

class RobotTableModel;

// The rows of the robot table that the user's search leaves (RobotSearch:
// name or address), in the table model's own order: the proxy never sorts
// (the discovery service sorts its list, and the model follows it). Rows
// arrive, change and leave as the model's do; a robot that changes so that
// it matches, or no longer matches, appears or goes.
class RobotFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit RobotFilterModel(RobotTableModel *source, QObject *parent = nullptr);

    void setSearch(const QString &text);
    const RobotSearch &search() const { return m_search; }

    // The robot of row `row` of this model.
    const RobotDevice &device(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    RobotTableModel *m_source;
    RobotSearch m_search;
};
