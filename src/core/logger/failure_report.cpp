#include "core/logger/failure_report.h"

#include <cstdio>
#include <utility>

void FailureReport::failed(const QString &text)
{
    {
        std::lock_guard lock(m_mutex);
        m_failing = true;
        if (text == m_reported)
            return;
        m_reported = text;
    }
    const QByteArray line = "kestrova: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

bool FailureReport::recovered()
{
    std::lock_guard lock(m_mutex);
    m_reported.clear();
    return std::exchange(m_failing, false);
}

bool FailureReport::isFailing()
{
    std::lock_guard lock(m_mutex);
    return m_failing;
}
