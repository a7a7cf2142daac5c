#include "gui/app_frame.h"

#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"

#include <QVBoxLayout>

AppFrame::AppFrame(QWidget *parent)
    : QWidget(parent)
    , m_pages(new PageStack(this))
    , m_snackBars(nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    // Not in the layout: it floats over the bottom of the pages.
    m_snackBars = new SnackBarHost(this);
}
