#pragma once

#include <QWidget>

class IconButton;
class QHBoxLayout;
class QLabel;

// The title bar of a page pushed over another: a back arrow that leaves the
// page, the title, and action buttons at the right end. 56 pixels high.
// Screen readers see a toolbar named by the title; the back arrow's label
// ("Back") follows the language by itself.
class PageTitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit PageTitleBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setBackground(const QColor &color);
    // Adds a widget at the right end, after the earlier ones.
    void addAction(QWidget *widget);
    // Puts a widget in place of the back arrow.
    void setLeading(QWidget *widget);
    // Puts a widget in place of the title, between the leading button and
    // the actions. It keeps its place while hidden, so showing or hiding it
    // moves nothing else.
    void setMiddle(QWidget *widget);

    static constexpr int height = 56;

Q_SIGNALS:
    void backClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    IconButton *m_back;
    QLabel *m_title;
    QHBoxLayout *m_actions;
    QHBoxLayout *m_layout;
};
