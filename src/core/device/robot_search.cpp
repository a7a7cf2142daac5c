#include "core/device/robot_search.h"

RobotSearch::RobotSearch(const QString &text)
    : m_text(text.trimmed())
    // Any blank separates words, tabs and full-width spaces included.
    , m_words(m_text.simplified().split(QChar(u' '), Qt::SkipEmptyParts))
{
}

bool RobotSearch::matches(const RobotDevice &robot) const
{
    for (const QString &word : m_words) {
        if (!robot.name().contains(word, Qt::CaseInsensitive) && !robot.ip().contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}
