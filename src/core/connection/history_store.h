#pragma once

#include "core/device/robot_device.h"

#include <QFuture>
#include <QList>

// The connection history as the program keeps it across runs: the only
// reader and writer of the preferences key "connectionHistory". The rules of
// the list (newest first, at most ConnectionHistory::maxEntries, no
// duplicates) and its stored form are
// ConnectionHistory's.
//
// GUI thread only. Reads come from memory (the preferences store is read at
// start-up); writes reach the store in the background, in call order.
class HistoryStore
{
public:
    HistoryStore() = default;

    // The entries, newest first.
    const QList<RobotDevice> &entries() const { return m_history; }

    // Takes the stored history. An entry that is not well formed is left
    // out with a warning, the others are kept; a stored list too large to
    // be this program's is not read at all (a warning, no history). The
    // stored list stays as it is until the next connection rewrites it.
    // Nothing stored: nothing changes.
    void load();

    // Puts `device` at the front (see ConnectionHistory::add) and stores
    // the history.
    void add(const RobotDevice &device);

    // Empties the history and removes it from the store; the future finishes
    // once the removal is stored.
    QFuture<void> clear();

private:
    void saveHistory() const;

    QList<RobotDevice> m_history;
};
