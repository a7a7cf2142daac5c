#pragma once

#include <QDialog>

class IconLabel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A modal dialog in the program's look: white, frameless, corners rounded
// with radius 12; a title row (an optional 24-pixel icon in primaryColor,
// 8 pixels of space, the title bold at 18 pixels), the content, and the
// action buttons at the bottom right. Opened with open(), it is modal to
// its window without blocking the caller, and deletes itself when closed.
// It is never larger than its window (less windowMargin at each edge) where
// its content can give way (the scrolling ones do).
class RoundedDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int cornerRadius = 12;
    // The least space left between the dialog and its window's edges.
    static constexpr int windowMargin = 8;

    explicit RoundedDialog(QWidget *parent);

    // The title is also the dialog's name for screen readers; a dialog whose
    // message the title does not tell sets it as its accessibleDescription.
    void setTitle(const QString &icon, const QString &title);
    QString title() const;
    // The dialog takes ownership of `content`.
    void setContent(QWidget *content);
    // A confirming button: white text on confirmDefault, fully rounded.
    // Accepts the dialog unless `closes` is false. It is the dialog's
    // default button: Enter anywhere in the dialog presses it.
    QPushButton *addConfirmButton(const QString &text, bool closes = true);
    // A text button in cancelDisabled, placed before the confirming one.
    // Rejects the dialog unless `closes` is false. Escape rejects the
    // dialog whatever buttons it has.
    QPushButton *addTextButton(const QString &text, bool closes = true);

    // The looks of the two kinds of button, for buttons of a dialog's content.
    static void styleConfirmButton(QPushButton *button);
    static void styleTextButton(QPushButton *button);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    IconLabel *m_icon;
    QLabel *m_title;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_actions;
};
