#include "gui/pages/home/robot_filter_model.h"

#include "gui/pages/home/robot_table_model.h"

RobotFilterModel::RobotFilterModel(RobotTableModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_source(source)
{
    setSourceModel(source);
    // A changed robot is filtered again; nothing is ever sorted here.
    setDynamicSortFilter(true);
}

void RobotFilterModel::setSearch(const QString &text)
{
    RobotSearch search(text);
    if (search.text() == m_search.text())
        return;
    m_search = std::move(search);
    invalidateRowsFilter();
}

const RobotDevice &RobotFilterModel::device(int row) const
{
    return m_source->device(mapToSource(index(row, 0)).row());
}

bool RobotFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    return m_search.isEmpty() || m_search.matches(m_source->device(sourceRow));
}
