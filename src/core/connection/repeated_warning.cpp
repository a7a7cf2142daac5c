#include "core/connection/repeated_warning.h"

#include "core/logger/logger_manager.h"

RepeatedWarning::RepeatedWarning(QString summary, int perInterval, std::chrono::milliseconds interval)
    : m_throttle(perInterval, interval)
    , m_summary(std::move(summary))
{
}

RepeatedWarning::~RepeatedWarning()
{
    flush();
}

void RepeatedWarning::warn(const QString &text)
{
    const LogThrottle::Decision decision = m_throttle.admit();
    logCount(decision.unloggedBefore);
    if (decision.logInFull)
        LoggerManager().warning(text);
}

void RepeatedWarning::flush()
{
    logCount(m_throttle.takeAll());
}

void RepeatedWarning::logCount(qint64 count) const
{
    if (count > 0)
        LoggerManager().warning(m_summary + QString::number(count));
}
