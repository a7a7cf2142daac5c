#pragma once

#include "gui/pages/home/home_actions.h"

#include <QWidget>

class IconButton;
class QLabel;
class QMenu;

// The home screen's bottom bar: the program version at the left ("v" +
// version + "." + build; an empty place of versionPlaceWidth until the
// platform has answered) and six icon buttons at the right: language, manual
// connection, connection history, help, about, and "more", which opens a menu
// with the third-party licences, the log viewer and the robot networks. The
// buttons and the menu show the screen's actions (HomeActions): a press
// triggers its action, and the bar gives the actions their texts and icons;
// a hidden action has no menu entry. The bar decides nothing.
//
// From the keyboard: Tab goes through the buttons from left to right, Space
// or Enter presses one; the "more" menu opened from the keyboard has its
// first entry marked. Screen readers see a toolbar whose buttons are named as their
// tooltips.
class HomeBottomBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int versionPlaceWidth = 80;

    // `actions` outlive the bar (the home screen owns both).
    explicit HomeBottomBar(const HomeActions &actions, QWidget *parent = nullptr);

    void retranslate();

    QString versionText() const;
    IconButton *languageButton() const { return m_language; }
    IconButton *manualConnectionButton() const { return m_manual; }
    IconButton *historyButton() const { return m_history; }
    IconButton *helpButton() const { return m_help; }
    IconButton *aboutButton() const { return m_about; }
    IconButton *moreButton() const { return m_more; }
    // The "more" menu: the licences, the log viewer and the robot networks.
    QMenu *moreMenu() const { return m_menu; }
    // Where the menu opens: a little to the right of and above the button,
    // inside the window.
    QPoint moreMenuPosition() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMoreMenu();
    // A button that shows `action`: pressing it triggers the action.
    IconButton *addButton(const QString &icon, const QString &objectName, QAction *action);

    QLabel *m_version;
    IconButton *m_language;
    IconButton *m_manual;
    IconButton *m_history;
    IconButton *m_help;
    IconButton *m_about;
    IconButton *m_more;
    QMenu *m_menu;
    HomeActions m_actions;
};
