#pragma once

#include <QWidget>

class PageStack;
class SnackBarHost;

// The window's content: the page stack with the application-wide message
// bars drawn over its bottom edge.
class AppFrame : public QWidget
{
    Q_OBJECT

public:
    explicit AppFrame(QWidget *parent = nullptr);

    PageStack *pageStack() const { return m_pages; }
    SnackBarHost *snackBars() const { return m_snackBars; }

private:
    PageStack *m_pages;
    SnackBarHost *m_snackBars;
};
