#pragma once

#include <QWidget>

#include <functional>

class IconButton;
class QLabel;
class QMenu;

// The home screen's bottom bar: the program version at the left ("v" +
// version + "." + build; an empty 80-pixel place until the platform has
// answered) and six icon buttons at the right: language, manual connection,
// connection history, help, about, and "more", which opens a menu with the
// third-party licences, the log viewer and the robot networks. The bar only reports what was
// chosen; the home screen acts on it.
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

    explicit HomeBottomBar(QWidget *parent = nullptr);

    void retranslate();

    QString versionText() const;
    IconButton *languageButton() const { return m_language; }
    IconButton *manualConnectionButton() const { return m_manual; }
    IconButton *historyButton() const { return m_history; }
    IconButton *helpButton() const { return m_help; }
    IconButton *aboutButton() const { return m_about; }
    IconButton *moreButton() const { return m_more; }
    // The "more" menu; its entries are filled each time it opens.
    QMenu *moreMenu() const { return m_menu; }
    // Asked each time the "more" menu opens: whether the log viewer can be
    // opened. Its entry is left out while it cannot. Unset: always.
    void setLogViewerAvailable(std::function<bool()> available) { m_logViewerAvailable = std::move(available); }
    // Where the menu opens: 10 to the right of and 130 above the button.
    QPoint moreMenuPosition() const;

Q_SIGNALS:
    void toggleLanguageClicked();
    void manualConnectionClicked();
    void historyClicked();
    void helpClicked();
    void aboutClicked();
    void robotNetworksSelected();
    void licenseSelected();
    void logViewerSelected();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMoreMenu();
    void fillMoreMenu();
    IconButton *addButton(const QString &icon, const QString &objectName);

    QLabel *m_version;
    IconButton *m_language;
    IconButton *m_manual;
    IconButton *m_history;
    IconButton *m_help;
    IconButton *m_about;
    IconButton *m_more;
    QMenu *m_menu;
    std::function<bool()> m_logViewerAvailable;
};
