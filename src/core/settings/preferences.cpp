#include "core/settings/preferences.h"

#include "app_version.h"
#include "core/logger/logger_manager.h"

#include <QSettings>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {
std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral(KESTROVA_COMPANY_NAME),
                                       QStringLiteral(KESTROVA_APP_NAME));
}

// Why the store could not be read or written, for the log; empty when it could.
QString storeProblem(const QSettings &settings)
{
    switch (settings.status()) {
    case QSettings::NoError:
        return QString();
    case QSettings::AccessError:
        return QStringLiteral("cannot access ") + settings.fileName();
    case QSettings::FormatError:
        return QStringLiteral("unreadable contents in ") + settings.fileName();
    }
    return QString();
}
} // namespace

Preferences &Preferences::instance()
{
    static Preferences preferences;
    return preferences;
}

Preferences::Preferences()
    : m_writer(std::make_unique<QThreadPool>())
{
    // One thread: writes are stored in the order they were made.
    m_writer->setMaxThreadCount(1);
    m_writer->setExpiryTimeout(-1);
    reload();
}

Preferences::~Preferences()
{
    waitForWrites();
}

void Preferences::reload()
{
    waitForWrites();
    QHash<QString, QVariant> values;
    const auto settings = openStore();
    for (const QString &key : settings->allKeys())
        values.insert(key, settings->value(key));
    // A damaged or unreadable store gives the defaults; the next write
    // replaces it.
    if (const QString problem = storeProblem(*settings); !problem.isEmpty())
        LoggerManager().warning(QStringLiteral("读取设置失败: ") + problem);
    std::lock_guard lock(m_mutex);
    m_values = std::move(values);
}

void Preferences::waitForWrites()
{
    m_writer->waitForDone();
}

bool Preferences::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

QString Preferences::getString(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return QString();
    return it->toString();
}

QStringList Preferences::getStringList(const QString &key, bool *found) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    if (found)
        *found = it != m_values.cend();
    if (it == m_values.cend())
        return QStringList();
    return it->toStringList();
}

QFuture<void> Preferences::setString(const QString &key, const QString &value)
{
    return store(key, value);
}

QFuture<void> Preferences::setStringList(const QString &key, const QStringList &value)
{
    return store(key, value);
}

QFuture<void> Preferences::remove(const QString &key)
{
    return store(key, QVariant());
}

QFuture<void> Preferences::store(const QString &key, const QVariant &value)
{
    {
        std::lock_guard lock(m_mutex);
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
    }
    return QtConcurrent::run(m_writer.get(), [this, key, value] {
        const auto settings = openStore();
        if (m_storeFailed) {
            // An earlier write was lost: store everything known now.
            std::unique_lock lock(m_mutex);
            const QHash<QString, QVariant> values = m_values;
            lock.unlock();
            settings->clear();
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                settings->setValue(it.key(), it.value());
        } else if (value.isValid()) {
            settings->setValue(key, value);
        } else {
            settings->remove(key);
        }
        settings->sync();
        // The value stays in memory for this run; the next write that
        // succeeds stores it.
        const QString problem = storeProblem(*settings);
        m_storeFailed = !problem.isEmpty();
        if (m_storeFailed)
            LoggerManager().warning(QStringLiteral("保存设置失败: ") + problem);
    });
}
