#pragma once

#include "core/log_viewer/log_viewer_state.h"
#include "gui/widgets/titled_page.h"

#include <QPersistentModelIndex>
#include <QStringList>

class BusyIndicator;
class IconButton;
class JumpToEndButton;
class QLabel;
class QListView;
class QListWidget;
class QPropertyAnimation;
class QPushButton;
class QStackedLayout;
class QStringListModel;

// The log viewer: the daily log files at the left (newest first, the
// selected one on headerBackground, its name bold in highlight), Clear Old
// Logs below them; at the right the selected file's "Last updated on" line
// and its last lines as cards, with a button that jumps to the end while
// the list is more than atEndTolerance pixels above it. The title bar
// exports all files (enabled while files are listed) and reloads the
// selected one.
//
// What is shown and done lives in LogViewerState; this page draws it and
// forwards input. Messages appear only while the page is on its stack; after
// it leaves, pending work completes without touching it. The program makes
// it through ProgramCollaborators::logViewerPage.
class LogViewerPage : public TitledPage
{
    Q_OBJECT

public:
    static constexpr int fileColumnWidth = 200;
    static constexpr int columnGap = 2;
    static constexpr int scrollDurationMsecs = 300;
    static constexpr int atEndTolerance = 10;
    static constexpr int jumpButtonBottom = 8;
    // Stands for the jump button's height when it is not on screen.
    static constexpr int hiddenButtonHeight = 56;

    // `sources`: where the files come from (the program's by default).
    explicit LogViewerPage(LogViewerState::Sources sources = LogViewerState::Sources(), QWidget *parent = nullptr);
    ~LogViewerPage() override;

    LogViewerState *state() const { return m_state; }
    QListWidget *fileList() const { return m_files; }
    QListView *lineView() const { return m_lines; }
    IconButton *downloadButton() const { return m_download; }
    IconButton *refreshButton() const { return m_refresh; }
    QPushButton *clearButton() const { return m_clear; }
    JumpToEndButton *jumpToEndButton() const { return m_jump; }
    bool isAtBottom() const { return m_isAtBottom; }
    bool showsJumpToEndButton() const { return m_showsJumpButton; }

    // Scrolls the lines to their end over scrollDurationMsecs, easing out.
    void scrollToBottom();

protected:
    void pageEntered() override;
    void pageRemoved() override;
    void retranslate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFileColumn();
    QWidget *buildLineArea();
    void render();
    void renderFiles();
    void showLines();
    void updateScrollPosition();
    void placeJumpButton();
    void showMessage(const QString &text);
    void showExportResult(const QString &path, const QString &error);
    // Gives the card at `index` its selectable text field; `force` also when
    // the current one has marked text.
    void openLineText(const QModelIndex &index, bool force);

    LogViewerState *m_state;
    bool m_isAtBottom = false;
    bool m_showsJumpButton = false;

    IconButton *m_download = nullptr;
    IconButton *m_refresh = nullptr;
    QLabel *m_heading = nullptr;
    QListWidget *m_files = nullptr;
    QPushButton *m_clear = nullptr;
    QStackedLayout *m_right = nullptr;
    QWidget *m_emptyArea = nullptr;
    BusyIndicator *m_emptyBusy = nullptr;
    QLabel *m_noFiles = nullptr;
    QWidget *m_contentArea = nullptr;
    QLabel *m_lastUpdated = nullptr;
    BusyIndicator *m_linesBusy = nullptr;
    QWidget *m_lineBox = nullptr;
    QListView *m_lines = nullptr;
    QStringListModel *m_lineModel = nullptr;
    JumpToEndButton *m_jump = nullptr;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    QPersistentModelIndex m_openLine;
    QStringList m_shownFiles;
    QString m_shownSelection;
};
