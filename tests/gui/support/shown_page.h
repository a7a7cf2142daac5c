#pragma once

#include "gui/pages/tabs/robot_tabs.h"
#include "gui/widgets/page_stack.h"

// The page the user sees on `stack`: its top page, or, when that is the
// robot tabs, the top page of the tab shown (the home screen in the list's
// tab, a robot's connection page in its own).
inline Page *shownPage(const PageStack *stack)
{
    Page *top = stack->top();
    auto *tabs = qobject_cast<RobotTabs *>(top);
    if (!tabs)
        return top;
    const QString key = tabs->currentKey();
    auto *shown = qobject_cast<PageStack *>(key.isEmpty() ? tabs->list() : tabs->content(key));
    return shown ? shown->top() : top;
}
