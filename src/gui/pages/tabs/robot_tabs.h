#pragma once

#include "gui/widgets/page.h"

#include <QList>
#include <QString>

class QAction;
class QStackedWidget;
class QTabBar;

// The window's tabs: the robot list first and always there (it cannot be
// closed), then one tab per open robot, named by the robot's name or
// address, with a small dot that tells the robot's health.
//
// The tabs only draw and ask: showing another tab is their own business
// (a click, Ctrl+Tab / Ctrl+Shift+Tab, Ctrl+1 the list, Ctrl+2...9 the
// robots in order), but a tab's close button and Ctrl+W only ask
// (closeRequested); whoever opened the robot leaves it and then takes its
// tab away (removeRobot()). The commands are QActions on this page, active
// while the focus is inside it (not while a page is shown over it).
class RobotTabs : public Page
{
    Q_OBJECT

public:
    // What the dot of a robot's tab says.
    enum class Health { unknown, answering, notAnswering, occupied, presenceLost };

    // `list` is the first tab's content; the tabs take it over.
    explicit RobotTabs(QWidget *list, QWidget *parent = nullptr);

    // Adds a robot's tab at the end (not shown yet); the tabs take
    // `content` over. Its key names it in every later call.
    void addRobot(const QString &key, const QString &title, QWidget *content);
    // Takes the robot's tab away and hands its content back (nullptr for an
    // unknown key); the caller deletes it. When it was shown, its right
    // neighbour is shown (the last one's left).
    QWidget *removeRobot(const QString &key);
    void setRobotTitle(const QString &key, const QString &title);
    void setHealth(const QString &key, Health health);

    void showList();
    void showRobot(const QString &key);
    // Tab `index` (0 the list); nothing for one that is not there.
    void showTab(int index);

    // The robot shown, or empty while the list is shown.
    QString currentKey() const;
    bool isListShown() const { return currentKey().isEmpty(); }
    // The shown robot's title, empty while the list is shown.
    QString currentTitle() const;
    QStringList robotKeys() const;
    int robotCount() const { return int(m_robots.size()); }
    QWidget *list() const;
    QWidget *content(const QString &key) const;
    Health health(const QString &key) const;

    QTabBar *tabBar() const { return m_bar; }
    QAction *nextTabAction() const { return m_next; }
    QAction *previousTabAction() const { return m_previous; }
    QAction *closeTabAction() const { return m_close; }
    // Ctrl+1 (the list) to Ctrl+9 (the eighth robot).
    QAction *digitAction(int digit) const;

    // The colour of a health's dot, and what its tooltip says.
    static QColor healthColor(Health health);
    static QString healthText(Health health);

Q_SIGNALS:
    // The user asks to leave this robot (its close button, or Ctrl+W while
    // it is shown).
    void closeRequested(const QString &key);
    // Another tab is shown; `key` empty for the list.
    void currentChanged(const QString &key);

protected:
    void retranslate() override;

private:
    struct Robot
    {
        QString key;
        QString title;
        Health health = Health::unknown;
    };

    int robotIndex(const QString &key) const;
    void drawTab(int robot);
    void onCurrentChanged(int tab);
    void cycle(int step);
    QAction *addShortcut(const QKeySequence &keys);

    QTabBar *m_bar;
    QStackedWidget *m_pages;
    QList<Robot> m_robots;
    QAction *m_next;
    QAction *m_previous;
    QAction *m_close;
    QList<QAction *> m_digits;
    // The robot shown (empty: the list), as currentChanged() told it last.
    QString m_shownKey;
};
