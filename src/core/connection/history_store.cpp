#include "core/connection/history_store.h"

#include "core/connection/connection_history.h"
#include "core/logger/logger_manager.h"
#include "core/settings/preferences.h"

using namespace Qt::StringLiterals;

namespace {
QString storageKey()
{
    return QString::fromUtf16(ConnectionHistory::storageKey);
}
} // namespace

void HistoryStore::load()
{
    bool found = false;
    const QStringList stored = Preferences::instance().getStringList(storageKey(), &found);
    if (!found)
        return;
    const LoggerManager logger;
    const ConnectionHistory::Loaded loaded = ConnectionHistory::fromStored(stored);
    for (const QString &map : loaded.plainMaps)
        logger.debug(u"Load history: "_s + map);
    if (!loaded.error.isEmpty()) {
        logger.warning(u"Load history: "_s + loaded.error);
        m_history.clear();
        return;
    }
    for (const QString &problem : loaded.problems)
        logger.warning(u"Load history: "_s + problem);
    m_history = loaded.entries;
}

void HistoryStore::add(const RobotDevice &device)
{
    ConnectionHistory::add(m_history, device);
    saveHistory();
}

QFuture<void> HistoryStore::clear()
{
    m_history.clear();
    return Preferences::instance().remove(storageKey());
}

void HistoryStore::saveHistory() const
{
    // Not waited for: the store writes in the background, in call order.
    Preferences::instance().setStringList(storageKey(), ConnectionHistory::toStored(m_history));
}
