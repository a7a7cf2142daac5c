#pragma once

#include "gui/widgets/page.h"

class PageTitleBar;
class QVBoxLayout;

// A page pushed over the home screen: white, with the title bar on
// headerBackground at the top (its back arrow leaves the page) and the
// page's content below it in content().
class TitledPage : public Page
{
    Q_OBJECT

public:
    explicit TitledPage(QWidget *parent = nullptr);

    PageTitleBar *titleBar() const { return m_titleBar; }
    QVBoxLayout *content() const { return m_content; }

private:
    PageTitleBar *m_titleBar;
    QVBoxLayout *m_content;
};
