#pragma once

#include "core/device/robot_device.h"

#include <QString>
#include <QStringList>

// What the user typed to find robots in the table: the robots whose name or
// address holds every word of it (words are separated by blanks; case is
// ignored), so that "cell 10.20" finds "Cell 7" at 10.20.0.7. Blanks alone,
// or nothing, match every robot.
class RobotSearch
{
public:
    RobotSearch() = default;
    explicit RobotSearch(const QString &text);

    // The text as typed, blanks at both ends removed.
    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_words.isEmpty(); }
    bool matches(const RobotDevice &robot) const;

private:
    QString m_text;
    QStringList m_words;
};
