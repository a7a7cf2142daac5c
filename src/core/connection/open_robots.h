#pragma once

#include <QList>
#include <QString>

#include <optional>

// The robots open in the window, in the order their tabs stand, each known
// by its key: the host and port of its web interface (keyOf()), so that
// "10.0.0.5", "http://10.0.0.5" and "10.0.0.005:5613" are one robot.
//
// At most `limit` robots are open at once. Opening a robot that is open
// already only switches to it; opening one more than the limit is refused
// (the user is asked to close one first). The shortcuts Ctrl+2 to Ctrl+9
// show the robots in this order (Ctrl+1 is the list).
//
// A plain value; the wiring keeps one and changes it as tabs come and go.
class OpenRobots
{
public:
    static constexpr int defaultLimit = 8;

    struct Robot
    {
        QString key;
        // The host part of the key.
        QString host;
        // The robot's name, or its address when it has none.
        QString title;
    };

    enum class Outcome {
        opened,    // a new robot at the end of the list
        switched,  // the robot was open: show it
        full,      // refused: `limit` robots are open
    };

    explicit OpenRobots(int limit = defaultLimit);

    // The key of `address` (an IPv4 address with or without a port, or an
    // "http://" address): "host:port" of its web interface, the host in
    // lower case. Empty for an address without a host.
    static QString keyOf(const QString &address);

    // Opens the robot at `address` named `name` (its address when empty).
    // On `opened` and `switched` *index tells where it stands.
    Outcome open(const QString &address, const QString &name, int *index = nullptr);
    // Closes the robot with `key`; false when it was not open.
    bool close(const QString &key);

    int count() const { return int(m_robots.size()); }
    int limit() const { return m_limit; }
    bool isFull() const { return count() >= m_limit; }
    bool isOpen(const QString &key) const { return indexOf(key) >= 0; }
    // Where the robot with `key` stands, or -1.
    int indexOf(const QString &key) const;
    const Robot &at(int index) const { return m_robots.at(index); }
    const QList<Robot> &robots() const { return m_robots; }

    // The robot that Ctrl+`digit` shows (2 the first, ... 9 the eighth)
    // while `openCount` robots are open; none for a digit out of that range
    // or past the last robot.
    static std::optional<int> indexForDigit(int digit, int openCount);
    std::optional<int> indexForDigit(int digit) const { return indexForDigit(digit, count()); }

private:
    int m_limit;
    QList<Robot> m_robots;
};
