#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <mutex>
#include <variant>

// A message of a catalog: a fixed text, or a function of its one argument.
using MessageFunction = std::function<QString(const QVariant &)>;
using MessageEntry = std::variant<QString, MessageFunction>;

// The message prefix + argument text + suffix.
MessageEntry parameterised(const QString &prefix, const QString &suffix = QString());
// The message `pattern` with its "%1", "%2"... replaced at once by the
// argument's parts (a QStringList), so that a part holding "%1" stays as it is.
MessageEntry withParts(const QString &pattern);

// One language's catalog, built into the program.
class MessageLookup
{
public:
    virtual ~MessageLookup() = default;
    // The language the catalog serves: "en" or "zh".
    virtual QString localeName() const = 0;
    virtual const QHash<QString, MessageEntry> &messages() const = 0;
};

// A catalog whose table is built on first use and kept for the life of the
// process.
class TableMessageLookup final : public MessageLookup
{
public:
    using Builder = QHash<QString, MessageEntry> (*)();
    TableMessageLookup(QString localeName, Builder build)
        : m_localeName(std::move(localeName)), m_build(build)
    {
    }
    QString localeName() const override { return m_localeName; }
    const QHash<QString, MessageEntry> &messages() const override;

private:
    QString m_localeName;
    Builder m_build;
    mutable std::once_flag m_built;
    mutable QHash<QString, MessageEntry> m_messages;
};

const MessageLookup &messagesEn();
const MessageLookup &messagesZh();

// Registers the catalog that serves `localeName` (by its language: "en_GB"
// and "en" are served by English, "zh_Hant_TW" by Chinese) and reports true,
// or reports false when no catalog serves it.
bool initializeMessages(const QString &localeName);

// The process-wide message state: the current locale name and the catalogs
// registered so far. GUI thread only.
namespace Intl {

// "en_US" until the first load.
QString currentLocaleName();
void setCurrentLocaleName(const QString &name);

// The text of `key` in the current language: `defaultText` (the English
// text with the arguments filled in) when no registered catalog serves the
// current locale or the catalog lacks the key.
QString message(const QString &defaultText, const QString &key, const QVariantList &args);

// The text form of a message argument: a real number as the shortest decimal
// that reads back to it, with ".0" when whole (45 -> "45.0", 12.5 -> "12.5").
QString argumentText(const QVariant &value);

// The language part of a locale name: "zh" for "zh_Hant_TW" or "zh-CN".
QString languageOf(const QString &localeName);

} // namespace Intl
