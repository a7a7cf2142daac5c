#include "gui/pages/home/header_cell.h"

#include "core/generated/l10n.h"
#include "gui/palette.h"
#include "gui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

HeaderCell::HeaderCell(const QString &key, QWidget *parent)
    : ClickArea(parent)
    , m_key(key)
    , m_title(new QLabel(this))
    , m_arrow(new IconLabel(QString(), Palette::highlight.color(), 24, this))
{
    setObjectName(u"headerCell_"_s + key);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(m_title);
    layout->addWidget(m_arrow);
    layout->addStretch(1);
    QFont font = m_title->font();
    font.setWeight(QFont::Bold);
    m_title->setFont(font);
    render();
}

void HeaderCell::setTitle(const QString &title)
{
    m_title->setText(title);
    describe();
}

void HeaderCell::describe()
{
    // The title is the name; what a press does, or did, is told here.
    const S &s = S::current();
    setAccessibleDescription(!m_sorted ? s.sortByColumn() : m_ascending ? s.sortedAscending() : s.sortedDescending());
}

QString HeaderCell::title() const
{
    return m_title->text();
}

void HeaderCell::setSortState(bool sorted, bool ascending)
{
    if (sorted == m_sorted && ascending == m_ascending)
        return;
    m_sorted = sorted;
    m_ascending = ascending;
    render();
}

QString HeaderCell::arrowIcon() const
{
    if (!m_sorted)
        return QString();
    return m_ascending ? u"arrow_drop_down"_s : u"arrow_drop_up"_s;
}

void HeaderCell::render()
{
    const QColor color = m_sorted ? Palette::highlight.color() : Palette::text.color();
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, color);
    m_title->setPalette(pal);
    m_arrow->setVisible(m_sorted);
    m_arrow->setIcon(arrowIcon(), Palette::highlight.color());
    describe();
}
