#include "core/generated/intl/messages_all.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using LibraryLoader = std::function<void()>;

// The catalogs are part of the program; loading one does nothing.
const QHash<QString, LibraryLoader> &_deferredLibraries()
{
    static const QHash<QString, LibraryLoader> loaders{
        {u"en"_s, [] {}},
        {u"zh"_s, [] {}},
    };
    return loaders;
}

const MessageLookup *_findExact(const QString &localeName)
{
    if (localeName == u"en")
        return &messagesEn();
    if (localeName == u"zh")
        return &messagesZh();
    return nullptr;
}

bool _messagesExistFor(const QString &localeName)
{
    try {
        return _findExact(localeName) != nullptr;
    } catch (...) {
        return false;
    }
}

// The name under which a locale's catalog is known: its language when that
// has a catalog.
std::optional<QString> verifiedLocale(const QString &localeName, const std::function<bool(const QString &)> &exists)
{
    if (exists(localeName))
        return localeName;
    const QString language = Intl::languageOf(localeName);
    if (exists(language))
        return language;
    return std::nullopt;
}

const MessageLookup *_findGeneratedMessagesFor(const QString &localeName)
{
    const auto actual = verifiedLocale(localeName, &_messagesExistFor);
    return actual ? _findExact(*actual) : nullptr;
}

// Catalogs registered so far, by language; created by the first
// initializeMessages call.
std::unique_ptr<QHash<QString, const MessageLookup *>> &registry()
{
    static std::unique_ptr<QHash<QString, const MessageLookup *>> r;
    return r;
}

QString &currentName()
{
    static QString name = u"en_US"_s;
    return name;
}

} // namespace

const QHash<QString, MessageEntry> &TableMessageLookup::messages() const
{
    std::call_once(m_built, [this] { m_messages = m_build(); });
    return m_messages;
}

MessageEntry parameterised(const QString &prefix, const QString &suffix)
{
    return MessageFunction([prefix, suffix](const QVariant &argument) {
        return prefix + Intl::argumentText(argument) + suffix;
    });
}

MessageEntry withParts(const QString &pattern)
{
    return MessageFunction([pattern](const QVariant &argument) {
        const QStringList parts = argument.toStringList();
        QString text = pattern;
        switch (parts.size()) {
        case 1:
            return text.arg(parts.at(0));
        case 2:
            return text.arg(parts.at(0), parts.at(1));
        default:
            return text;
        }
    });
}

bool initializeMessages(const QString &localeName)
{
    const auto language = verifiedLocale(localeName, [](const QString &name) {
        return _deferredLibraries().contains(name);
    });
    if (!language)
        return false;
    _deferredLibraries().value(*language)();
    if (!registry())
        registry() = std::make_unique<QHash<QString, const MessageLookup *>>();
    if (!registry()->contains(*language)) {
        if (const MessageLookup *catalog = _findGeneratedMessagesFor(*language))
            registry()->insert(*language, catalog);
    }
    return true;
}

namespace Intl {

QString languageOf(const QString &localeName)
{
    const qsizetype cut = localeName.indexOf(QRegularExpression(u"[_-]"_s));
    return cut < 0 ? localeName : localeName.left(cut);
}

QString currentLocaleName()
{
    return currentName();
}

void setCurrentLocaleName(const QString &name)
{
    currentName() = name;
}

QString argumentText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        const double magnitude = std::fabs(v);
        // Plain decimals between 1e-6 and 1e21, exponent form outside.
        if (!std::isfinite(v) || (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)))
            return QString::number(v, 'g', QLocale::FloatingPointShortest);
        QString text = QString::number(v, 'f', QLocale::FloatingPointShortest);
        if (!text.contains(u'.'))
            text += u".0"_s;
        return text;
    }
    default:
        return value.toString();
    }
}

QString message(const QString &defaultText, const QString &key, const QVariantList &args)
{
    if (!registry())
        return defaultText;
    const MessageLookup *catalog = registry()->value(languageOf(currentName()));
    if (!catalog)
        return defaultText;
    const auto &messages = catalog->messages();
    const auto it = messages.constFind(key);
    if (it == messages.cend())
        return defaultText;
    if (const auto *text = std::get_if<QString>(&*it))
        return *text;
    return std::get<MessageFunction>(*it)(args.value(0));
}

} // namespace Intl
