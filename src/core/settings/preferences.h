#pragma once

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>

class QThreadPool;

// The key-value preferences store (texts and lists of texts), remembered
// across runs in the system's settings store (the registry on Windows, a
// file under ~/.config elsewhere).
//
// Everything is read once, at start-up, before any window exists. From then
// on reads come from memory; a write changes memory at once and reaches the
// store in the background, writes in call order, so the GUI thread never
// waits for the disk. The returned futures finish when the write is stored.
// A store that cannot be read gives the defaults; one that cannot be
// written keeps the values for the run, and the next write that succeeds
// stores all of them. Both are logged as warnings.
class Preferences
{
public:
    static Preferences &instance();

    bool contains(const QString &key) const;
    // The text under `key`, or a null QString when there is none.
    QString getString(const QString &key) const;
    // The list under `key` (empty when there is none); `found` tells which.
    QStringList getStringList(const QString &key, bool *found = nullptr) const;

    QFuture<void> setString(const QString &key, const QString &value);
    QFuture<void> setStringList(const QString &key, const QStringList &value);
    QFuture<void> remove(const QString &key);

    // Reads the store again, blocking. Start-up and tests only.
    void reload();
    // Blocks until every write so far is stored. Exit and tests only.
    void waitForWrites();

    ~Preferences();

private:
    Preferences();
    QFuture<void> store(const QString &key, const QVariant &value);

    mutable std::mutex m_mutex;
    QHash<QString, QVariant> m_values;
    std::unique_ptr<QThreadPool> m_writer;
    // The last write did not reach the store (writer thread only).
    bool m_storeFailed = false;
};
