#pragma once

#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "gui/widgets/titled_page.h"

#include <QList>

class ClickArea;
class ParagraphLabel;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The help page: a navigation column of 13 entries at the left, and at the
// right a scrolling column of four sections (overview, common problems, log
// management, frequently asked questions) made of cards. A navigation entry
// scrolls its section's top to the top of the view, animated over
// scrollDurationMsecs. The log-directory card shows the real log directory,
// selectable, and a button that copies it to the clipboard (it says so for
// copiedMsecs).
class HelpPage : public TitledPage
{
    Q_OBJECT

public:
    enum class Section { overview, commonIssues, logManagement, faq };

    static constexpr int navigationWidth = 250;
    static constexpr int scrollDurationMsecs = 500;
    static constexpr int copiedMsecs = 2000;

    explicit HelpPage(QWidget *parent = nullptr);

    QScrollArea *contentArea() const { return m_scrollArea; }
    QWidget *sectionWidget(Section section) const;
    // The 13 navigation entries, top to bottom, and the section each opens.
    const QList<ClickArea *> &navigationEntries() const { return m_navEntries; }
    Section navigationTarget(int entry) const { return m_navTargets.at(entry); }
    QString navigationText(int entry) const;

    QPushButton *copyButton() const { return m_copyButton; }
    QLabel *pathLabel() const { return m_pathLabel; }
    const QString &logDirectoryPath() const { return m_logDirectoryPath; }

protected:
    void pageEntered() override;
    void retranslate() override;

private:
    using Text = QString (S::*)() const;

    void requestLogDirectoryPath();
    void scrollToSection(Section section);
    void copyPath();
    void setCopied(bool copied);
    void showPath();

    QWidget *buildNavigation();
    QWidget *buildContent();
    QLabel *buildSectionTitle(Text text, QWidget *parent);
    void buildNavSection(Text text, Section section, QVBoxLayout *column);
    void buildNavItem(Text text, Section section, QVBoxLayout *column);
    // A navigation entry that scrolls to `section`; returns its empty label.
    QLabel *addNavEntry(const QMargins &margins, Section section, QVBoxLayout *column);
    QWidget *buildHelpCard(Text title, Text content, QWidget *parent);
    QWidget *buildLogDirectoryCard(QWidget *parent);
    QLabel *translated(QLabel *label, Text text);
    ParagraphLabel *paragraph(Text text, QWidget *parent);

    QString m_logDirectoryPath;
    bool m_isCopied = false;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_overviewSection = nullptr;
    QWidget *m_commonIssuesSection = nullptr;
    QWidget *m_logManagementSection = nullptr;
    QWidget *m_faqSection = nullptr;

    LoggerManager m_logger;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    QList<ClickArea *> m_navEntries;
    QList<Section> m_navTargets;
    QList<QPair<QLabel *, Text>> m_labels;
    QList<QPair<ParagraphLabel *, Text>> m_paragraphs;
    QPushButton *m_copyButton = nullptr;
    QLabel *m_pathLabel = nullptr;
};
