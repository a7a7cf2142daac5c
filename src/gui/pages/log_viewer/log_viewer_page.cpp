#include "gui/pages/log_viewer/log_viewer_page.h"

#include "core/generated/l10n.h"
#include "core/log_viewer/log_files.h"
#include "core/log_viewer/log_viewer_state.h"
#include "gui/pages/log_viewer/jump_to_end_button.h"
#include "gui/pages/log_viewer/log_line_delegate.h"
#include "gui/palette.h"
#include "gui/widgets/busy_indicator.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/snack_bar.h"
#include "gui/widgets/styling.h"
#include "platform/platform.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStringListModel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Ease out as cubic(0, 0, 0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

const QColor grey(0x9E, 0x9E, 0x9E);

// An entry of the file list: its name 12 pixels in from the left, on the
// entry's background, in its font and colour; 40 pixels high.
class FileEntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QBrush>() && background.value<QBrush>().style() != Qt::NoBrush)
            painter->fillRect(option.rect, background.value<QBrush>());
        painter->setFont(index.data(Qt::FontRole).value<QFont>());
        painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
        painter->drawText(option.rect.adjusted(12, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width() + 20, 40};
    }
};

} // namespace

LogViewerPage::LogViewerPage(LogViewerState::Sources sources, QWidget *parent)
    : TitledPage(parent)
    , m_state(new LogViewerState(std::move(sources), this))
{
    setObjectName(u"logViewerPage"_s);
    m_download = new IconButton(u"download"_s, titleBar());
    m_download->setObjectName(u"downloadLogsButton"_s);
    m_download->setIconSize(24);
    m_refresh = new IconButton(u"refresh"_s, titleBar());
    m_refresh->setObjectName(u"refreshLogsButton"_s);
    m_refresh->setIconSize(24);
    titleBar()->addAction(m_download);
    titleBar()->addAction(m_refresh);
    connect(m_download, &IconButton::clicked, m_state, &LogViewerState::exportLogs);
    connect(m_refresh, &IconButton::clicked, m_state, &LogViewerState::refresh);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(columnGap);
    row->addWidget(buildFileColumn());
    row->addWidget(buildLineArea(), 1);
    content()->addLayout(row, 1);

    m_scrollAnimation = new QPropertyAnimation(m_lines->verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(scrollDurationMsecs);
    m_scrollAnimation->setEasingCurve(easeOut());
    connect(m_scrollAnimation, &QPropertyAnimation::finished, this, [this] {
        m_showsJumpButton = false;
        m_isAtBottom = true;
        render();
    });

    connect(m_state, &LogViewerState::changed, this, &LogViewerPage::render);
    connect(m_state, &LogViewerState::linesReplaced, this, &LogViewerPage::showLines);
    connect(m_state, &LogViewerState::message, this, &LogViewerPage::showMessage);
    connect(m_state, &LogViewerState::exportFinished, this,
            [this](const LogExport::Result &result) { showExportResult(result.path, result.error); });

    retranslate();
}

LogViewerPage::~LogViewerPage() = default;

QWidget *LogViewerPage::buildFileColumn()
{
    auto *column = new QWidget(this);
    column->setObjectName(u"logFileColumn"_s);
    column->setFixedWidth(fileColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);

    m_heading = Styling::label(column, 18, QFont::Bold, Palette::text.color());
    m_heading->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(m_heading);

    m_files = new QListWidget(column);
    m_files->setObjectName(u"logFileList"_s);
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    m_files->setFocusPolicy(Qt::NoFocus);
    m_files->setFrameShape(QFrame::NoFrame);
    m_files->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_files->setStyleSheet(u"#logFileList { background: white; }"_s);
    m_files->setItemDelegate(new FileEntryDelegate(m_files));
    connect(m_files, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_state->selectLogFile(item->data(Qt::UserRole).toString());
    });
    layout->addWidget(m_files, 1);

    m_clear = new QPushButton(column);
    m_clear->setObjectName(u"clearOldLogsButton"_s);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setMinimumHeight(36);
    m_clear->setStyleSheet(u"#clearOldLogsButton { color: white; background: %1; border: none; border-radius: 18px;"
                           " padding: 0px 16px; font-weight: 500; }"
                           "#clearOldLogsButton:hover { background: %2; }"_s
                               .arg(Palette::primaryColor.color().name(),
                                    Palette::confirmHighlighted.color().name()));
    connect(m_clear, &QPushButton::clicked, m_state, &LogViewerState::clearOldLogs);
    auto *clearRow = new QHBoxLayout;
    clearRow->setContentsMargins(8, 0, 8, 0);
    clearRow->addWidget(m_clear);
    layout->addLayout(clearRow);
    return column;
}

QWidget *LogViewerPage::buildLineArea()
{
    auto *area = new QWidget(this);
    m_right = new QStackedLayout(area);

    // No files: the busy indicator or the no-files text, centred.
    m_emptyArea = new QWidget(area);
    auto *empty = new QVBoxLayout(m_emptyArea);
    m_emptyBusy = new BusyIndicator(m_emptyArea);
    m_noFiles = Styling::label(m_emptyArea, 16, QFont::Normal, Palette::text.color());
    m_noFiles->setObjectName(u"noLogFilesText"_s);
    empty->addStretch(1);
    empty->addWidget(m_emptyBusy, 0, Qt::AlignCenter);
    empty->addWidget(m_noFiles, 0, Qt::AlignCenter);
    empty->addStretch(1);
    m_right->addWidget(m_emptyArea);

    // Files: the time line, then the busy indicator or the lines.
    m_contentArea = new QWidget(area);
    auto *column = new QVBoxLayout(m_contentArea);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(4);
    m_lastUpdated = Styling::label(m_contentArea, 14, QFont::Normal, grey);
    m_lastUpdated->setObjectName(u"lastUpdatedText"_s);
    column->addWidget(m_lastUpdated);
    m_linesBusy = new BusyIndicator(m_contentArea);
    column->addWidget(m_linesBusy, 1, Qt::AlignCenter);

    m_lineBox = new QWidget(m_contentArea);
    auto *box = new QVBoxLayout(m_lineBox);
    box->setContentsMargins(0, 0, 0, 0);
    m_lines = new QListView(m_lineBox);
    m_lines->setObjectName(u"logLines"_s);
    m_lineModel = new QStringListModel(m_lines);
    m_lines->setModel(m_lineModel);
    m_lines->setItemDelegate(new LogLineDelegate(m_lines));
    m_lines->setSelectionMode(QAbstractItemView::NoSelection);
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lines->verticalScrollBar()->setSingleStep(24);
    m_lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lines->setResizeMode(QListView::Adjust);
    m_lines->setFrameShape(QFrame::NoFrame);
    m_lines->setMouseTracking(true);
    m_lines->setStyleSheet(u"#logLines { background: white; }"_s);
    connect(m_lines, &QAbstractItemView::entered, this, [this](const QModelIndex &index) { openLineText(index, false); });
    connect(m_lines, &QAbstractItemView::pressed, this, [this](const QModelIndex &index) { openLineText(index, true); });
    box->addWidget(m_lines);
    QScrollBar *bar = m_lines->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LogViewerPage::updateScrollPosition);
    connect(bar, &QScrollBar::rangeChanged, this, &LogViewerPage::updateScrollPosition);

    m_jump = new JumpToEndButton(m_lineBox);
    connect(m_jump, &JumpToEndButton::clicked, this, &LogViewerPage::scrollToBottom);
    m_jump->hide();
    m_lineBox->installEventFilter(this);
    column->addWidget(m_lineBox, 1);
    m_right->addWidget(m_contentArea);
    return area;
}

void LogViewerPage::pageEntered()
{
    m_state->open();
}

void LogViewerPage::pageRemoved()
{
    m_state->close();
    m_scrollAnimation->stop();
}

void LogViewerPage::retranslate()
{
    const S &s = S::current();
    titleBar()->setTitle(s.logViewer());
    m_download->setLabel(s.downloadLogFile());
    m_refresh->setLabel(s.refresh());
    m_heading->setText(s.logFiles());
    m_files->setAccessibleName(s.logFiles());
    m_lines->setAccessibleName(s.logViewer());
    m_clear->setText(s.clearOldLogs());
    m_noFiles->setText(s.noLogFilesAvailable());
    render();
}

void LogViewerPage::render()
{
    m_download->setEnabled(m_state->hasLogFiles() && !m_state->isExporting());
    renderFiles();
    const bool loading = m_state->isLoading();
    if (m_state->logFiles().isEmpty()) {
        m_right->setCurrentWidget(m_emptyArea);
        m_emptyBusy->setVisible(loading);
        m_noFiles->setVisible(!loading);
        return;
    }
    m_right->setCurrentWidget(m_contentArea);
    const bool selected = !m_state->selectedLogFile().isEmpty();
    m_lastUpdated->setVisible(selected);
    if (selected) {
        // A file that vanished after it was listed keeps the time last seen.
        const QDateTime modified = m_state->selectedLastModified();
        m_lastUpdated->setText(S::current().lastUpdated(modified.toString(u"yyyy-MM-dd HH:mm:ss"_s)));
    }
    m_linesBusy->setVisible(loading);
    m_lineBox->setVisible(!loading);
    m_jump->setVisible(m_showsJumpButton);
    if (m_jump->isVisible()) {
        placeJumpButton();
        m_jump->raise();
    }
}

void LogViewerPage::renderFiles()
{
    const QStringList &files = m_state->logFiles();
    const QString &selected = m_state->selectedLogFile();
    if (files == m_shownFiles && selected == m_shownSelection)
        return;
    if (files != m_shownFiles) {
        m_files->clear();
        for (const QString &path : files) {
            auto *item = new QListWidgetItem(LogFiles::baseName(path), m_files);
            item->setData(Qt::UserRole, path);
        }
        m_shownFiles = files;
    }
    m_shownSelection = selected;
    for (int i = 0; i < m_files->count(); ++i) {
        QListWidgetItem *item = m_files->item(i);
        const bool isSelected = item->data(Qt::UserRole).toString() == selected;
        QFont font = m_files->font();
        font.setPixelSize(14);
        font.setBold(isSelected);
        item->setFont(font);
        item->setForeground(isSelected ? Palette::highlight.color() : Palette::text.color());
        item->setBackground(isSelected ? QBrush(Palette::headerBackground.color()) : QBrush());
    }
}

void LogViewerPage::showLines()
{
    m_openLine = QPersistentModelIndex();
    m_lineModel->setStringList(m_state->logLines());
    // Once the new lines are laid out.
    QMetaObject::invokeMethod(this, &LogViewerPage::scrollToBottom, Qt::QueuedConnection);
}

void LogViewerPage::openLineText(const QModelIndex &index, bool force)
{
    if (!index.isValid() || index == m_openLine)
        return;
    if (m_openLine.isValid()) {
        const auto *text = qobject_cast<QPlainTextEdit *>(m_lines->indexWidget(m_openLine));
        // Marked text stays until the user presses elsewhere.
        if (!force && text && text->textCursor().hasSelection())
            return;
        m_lines->closePersistentEditor(m_openLine);
    }
    m_lines->openPersistentEditor(index);
    m_openLine = index;
}

void LogViewerPage::scrollToBottom()
{
    if (!isMounted() || !m_lines->isVisible())
        return;
    m_lines->doItemsLayout();
    QScrollBar *bar = m_lines->verticalScrollBar();
    const int buttonHeight = m_jump->isVisible() ? m_jump->height() : hiddenButtonHeight;
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    // The bar stops at its end.
    m_scrollAnimation->setEndValue(bar->maximum() + buttonHeight + jumpButtonBottom);
    m_scrollAnimation->start();
}

void LogViewerPage::updateScrollPosition()
{
    const QScrollBar *bar = m_lines->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum() - atEndTolerance;
    if (atEnd == m_isAtBottom)
        return;
    m_isAtBottom = atEnd;
    m_showsJumpButton = !atEnd;
    render();
}

void LogViewerPage::placeJumpButton()
{
    const int scrollBar = m_lines->verticalScrollBar()->isVisible() ? m_lines->verticalScrollBar()->width() : 0;
    m_jump->move(m_lineBox->width() - m_jump->width() - 8 - scrollBar,
                 m_lineBox->height() - m_jump->height() - jumpButtonBottom);
}

bool LogViewerPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lineBox && event->type() == QEvent::Resize)
        placeJumpButton();
    return TitledPage::eventFilter(watched, event);
}

void LogViewerPage::showMessage(const QString &text)
{
    if (!isMounted())
        return;
    SnackBar bar;
    bar.text = text;
    SnackBarHost::post(this, bar);
}

void LogViewerPage::showExportResult(const QString &path, const QString &error)
{
    if (!isMounted())
        return;
    SnackBar bar;
    if (error.isEmpty()) {
        bar.text = S::current().logFileDownloadedTo(path);
        bar.actionText = S::current().showInFolder();
        bar.action = [path] { Platform::instance().showInFolder(path); };
        bar.durationMs = 6000;
    } else {
        bar.text = S::current().logExportFailed(error);
        bar.icon = u"error"_s;
        bar.background = QColor(0xE5, 0x39, 0x35);  // red 600
        bar.durationMs = 6000;
    }
    SnackBarHost::post(this, bar);
}
