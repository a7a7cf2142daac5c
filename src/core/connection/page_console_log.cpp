#include "core/connection/page_console_log.h"

#include "core/logger/log_throttle.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"
#include "core/outside_text.h"

#include <QCoreApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

struct PageConsoleLog::State
{
    explicit State(std::chrono::milliseconds interval)
        : interval(interval)
        , throttle(entriesPerInterval, interval, charactersPerInterval)
    {
    }

    void logLeftOut(qint64 count) const
    {
        if (count > 0)
            LoggerManager().warning(u"WebView 控制台输出过多，未记录的行数: "_s + QString::number(count));
    }

    // Hands the count over once the running interval is over: it began
    // before now, so it is over one interval from now. Counts of a later
    // interval that began meanwhile wait for the next turn.
    static void scheduleSummary(const std::shared_ptr<State> &state)
    {
        if (state->summaryDue)
            return;
        state->summaryDue = true;
        QTimer::singleShot(state->interval, Qt::PreciseTimer, QCoreApplication::instance(),
                           [weak = std::weak_ptr<State>(state)] {
            const std::shared_ptr<State> alive = weak.lock();
            if (!alive)
                return;
            alive->summaryDue = false;
            alive->logLeftOut(alive->throttle.takeIfOver());
            if (alive->throttle.unlogged() > 0)
                scheduleSummary(alive);
        });
    }

    const std::chrono::milliseconds interval;
    LogThrottle throttle;
    bool summaryDue = false;  // a timer will hand over the count
};

PageConsoleLog::PageConsoleLog(std::chrono::milliseconds interval)
    : m_state(std::make_shared<State>(interval))
{
}

PageConsoleLog::~PageConsoleLog() = default;

void PageConsoleLog::log(const QString &text)
{
    State &state = *m_state;
    const qsizetype kept = OutsideText::keptLength(text, maxTextLength);
    const LogThrottle::Decision decision = state.throttle.admit(kept);
    state.logLeftOut(decision.unloggedBefore);
    if (decision.logInFull) {
        LoggerManager().info(u"WebView Console: "_s + filterSecrets(text.first(kept))
                             + OutsideText::leftOutNote(text.size() - kept));
        return;
    }
    State::scheduleSummary(m_state);
}
