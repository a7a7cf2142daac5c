#pragma once

#include "core/device/robot_networks.h"

#include <QFuture>
#include <QList>
#include <QObject>

#include <optional>

// The robot networks as the program keeps them across runs: the only reader
// and writer of the preferences key "robotNetworks" (a list of texts, one
// canonical network each; builds that do not know the key leave it alone).
// The rules of the list are RobotNetworks'.
//
// Every change the rules allow is stored at once (in the background, in call
// order), logged with the list, and announced by `changed`, which the discovery services follow without a restart.
//
// GUI thread only. Reads come from memory (the preferences store is read at
// start-up).
class RobotNetworkStore : public QObject
{
    Q_OBJECT

public:
    static const QString storageKey;  // "robotNetworks"

    explicit RobotNetworkStore(QObject *parent = nullptr);

    const QList<RobotNetwork> &networks() const { return m_networks; }

    // Takes the stored list. An entry the rules do not allow (not a network,
    // overlapping one before it) is logged as a warning with the reason and
    // left out, the others kept; a stored value that is no
    // list of texts, or one larger than the rules' bounds, the same way as a
    // whole, and the list is empty then. The stored value stays as it is
    // until the user changes the list. Nothing stored: an empty list. Emits
    // `changed` when the list differs from the one held.
    void load();

    // Adds the network `text` stands for at the end, or replaces the entry
    // at `index` with it; nothing changes and the problem is returned when
    // the rules refuse it.
    std::optional<RobotNetworks::Problem> add(const QString &text);
    std::optional<RobotNetworks::Problem> replace(int index, const QString &text);
    // Removes the entry at `index` (nothing happens for an index outside).
    void remove(int index);

    // The future of the latest write (finished when there was none).
    QFuture<void> lastWrite() const { return m_lastWrite; }

Q_SIGNALS:
    void changed(const QList<RobotNetwork> &networks);

private:
    void store();

    QList<RobotNetwork> m_networks;
    QFuture<void> m_lastWrite;
};
