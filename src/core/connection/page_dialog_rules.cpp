#include "core/connection/page_dialog_rules.h"

#include "core/clock.h"
#include "core/logger/logger_manager.h"

using namespace Qt::StringLiterals;

PageDialogRules::Decision PageDialogRules::ask(const QString &kind)
{
    if (m_suppressed) {
        // The first one is logged; the count of all of them when the page
        // is left (see suppressedCount()).
        if (m_suppressedCount++ == 0)
            LoggerManager().warning(u"已按用户的选择不再显示此页面的对话框: "_s + kind);
        return Decision::suppress;
    }
    const qint64 now = Clock::nowMsecs();
    m_recent.removeIf([now](qint64 at) { return now - at >= repeatWindowMs; });
    m_recent.append(now);
    return m_recent.size() >= offerFrom ? Decision::showWithOffer : Decision::show;
}

void PageDialogRules::suppress()
{
    if (m_suppressed)
        return;
    m_suppressed = true;
    m_recent.clear();
    LoggerManager().info(u"用户选择不再显示此页面的对话框"_s);
}
