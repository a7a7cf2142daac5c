#include "core/connection/download_queue.h"

#include "core/connection/page_text.h"
#include "core/logger/logger_manager.h"

#include <algorithm>

using namespace Qt::StringLiterals;

DownloadQueue::DownloadQueue(QObject *parent)
    : QObject(parent)
    , m_refusals(u"等待中的下载过多，已拒绝的下载未记录: "_s)
{
}

int DownloadQueue::runningCount() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry &e) { return e.running; }));
}

int DownloadQueue::waitingCount() const
{
    return int(m_entries.size()) - runningCount();
}

qsizetype DownloadQueue::waitingCharacters() const
{
    qsizetype held = 0;
    for (const Entry &entry : m_entries) {
        if (!entry.running)
            held += entry.characters;
    }
    return held;
}

int DownloadQueue::add(const QString &name, qsizetype characters, Start start)
{
    if (!m_open)
        return 0;
    const QString shown = PageText::cut(name, PageText::maxShortText);
    if (runningCount() >= maxRunning) {
        if (waitingCount() >= maxWaiting || characters > maxWaitingCharacters - waitingCharacters()) {
            m_refusals.warn(u"等待中的下载过多（最多 %1 个，共 %2 个字符），已拒绝: "_s.arg(maxWaiting).arg(maxWaitingCharacters)
                            + shown);
            return 0;
        }
        const int id = m_nextId++;
        m_entries.append({id, name, false, characters, std::move(start), {}});
        LoggerManager().info(u"下载排队等待（同时最多 %1 个）: "_s.arg(maxRunning) + shown);
        Q_EMIT changed();
        return id;
    }
    const int id = m_nextId++;
    m_entries.append({id, name, true, 0, {}, {}});
    Q_EMIT changed();
    start(id);
    return id;
}

int DownloadQueue::addRunning(const QString &name)
{
    const int id = m_nextId++;
    m_entries.append({id, name, true, 0, {}, {}});
    Q_EMIT changed();
    return id;
}

void DownloadQueue::setCancel(int id, std::function<void()> cancel)
{
    for (Entry &entry : m_entries) {
        if (entry.id == id && entry.running)
            entry.cancel = std::move(cancel);
    }
}

void DownloadQueue::finished(int id)
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([id](const Entry &e) { return e.id == id && e.running; });
    if (m_entries.size() == before)
        return;
    Q_EMIT changed();
    startWaiting();
}

void DownloadQueue::startWaiting()
{
    while (m_open && runningCount() < maxRunning) {
        const auto next = std::find_if(m_entries.begin(), m_entries.end(), [](const Entry &e) { return !e.running; });
        if (next == m_entries.end())
            return;
        next->running = true;
        next->characters = 0;
        const int id = next->id;
        const Start start = std::exchange(next->start, {});
        Q_EMIT changed();
        start(id);
    }
}

bool DownloadQueue::cancel(int id)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.id == id; });
    if (it == m_entries.end())
        return false;
    if (!it->running) {
        m_entries.erase(it);
        Q_EMIT changed();
        return true;
    }
    // Copied: the download may end (and its entry go) inside the call.
    const std::function<void()> cancel = it->cancel;
    if (cancel)
        cancel();
    return false;
}

void DownloadQueue::cancelAll()
{
    const QList<int> all = ids();
    // The waiting ones first, so that none starts as a running one ends.
    for (auto id = all.crbegin(); id != all.crend(); ++id)
        cancel(*id);
}

void DownloadQueue::close()
{
    m_open = false;
}

bool DownloadQueue::isRunning(int id) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [id](const Entry &e) { return e.id == id && e.running; });
}

QString DownloadQueue::nameOf(int id) const
{
    for (const Entry &entry : m_entries) {
        if (entry.id == id)
            return entry.name;
    }
    return QString();
}

QList<int> DownloadQueue::ids() const
{
    QList<int> running;
    QList<int> waiting;
    for (const Entry &entry : m_entries)
        (entry.running ? running : waiting).append(entry.id);
    return running + waiting;
}
