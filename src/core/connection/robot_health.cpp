#include "core/connection/robot_health.h"

std::optional<RobotHealth::State> RobotHealth::probeUnanswered(const QDateTime &sentAt)
{
    if (!m_everAnswered)
        return std::nullopt;
    if (m_misses == 0)
        m_firstMissAt = sentAt;
    ++m_misses;
    if (m_misses < silentMisses || m_state == State::notAnswering)
        return std::nullopt;
    m_silentSince = m_firstMissAt;
    return become(State::notAnswering);
}

std::optional<RobotHealth::State> RobotHealth::answered(RobotStatus status)
{
    m_everAnswered = true;
    m_misses = 0;
    if (status == RobotStatus::occupied && !m_presenceHeld)
        return become(State::occupiedByOther);
    switch (m_state) {
    case State::notAnswering:
        return become(State::answeringAgain);
    case State::occupiedByOther:
        return become(State::answering);
    case State::answering:
    case State::answeringAgain:
        break;
    }
    return std::nullopt;
}

std::optional<RobotHealth::State> RobotHealth::presenceChanged(bool held)
{
    m_presenceHeld = held;
    // An answer from before the channel was lost spoke of this client: only
    // the answers that follow can tell of another.
    if (held && m_state == State::occupiedByOther)
        return become(State::answering);
    return std::nullopt;
}

std::optional<RobotHealth::State> RobotHealth::pageReloaded()
{
    if (m_state == State::answeringAgain)
        return become(State::answering);
    return std::nullopt;
}

std::optional<RobotHealth::State> RobotHealth::become(State next)
{
    if (next == m_state)
        return std::nullopt;
    m_state = next;
    return next;
}
