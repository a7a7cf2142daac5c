#include "core/connection/script_handlers.h"

#include "core/connection/page_console_log.h"
#include "core/connection/page_downloads.h"
#include "core/connection/sliced_calls.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What one argument of a handler may be.
enum class Kind {
    string,  // a text
    text,    // a text, or a number, true/false or null standing for one
    flag,    // true or false
    number,
};

struct Argument
{
    Kind kind;
    qsizetype maxCharacters;
};

struct Signature
{
    const char16_t *handler;
    int required;
    QList<Argument> arguments;
    qsizetype maxCharacters;  // of all texts together
};

const QList<Signature> &signatures()
{
    using namespace ScriptHandlers;
    static const QList<Signature> all = {
        {u"consoleLog", 0, {{Kind::text, maxConsoleCharacters}}, maxConsoleCharacters},
        {u"downloadFile", 1, {{Kind::string, SlicedCalls::maxCharacters}, {Kind::text, maxNameCharacters}},
         SlicedCalls::maxCharacters},
        {u"blobToBase64Handler", 3,
         {{Kind::string, SlicedCalls::maxCharacters}, {Kind::text, maxTypeCharacters}, {Kind::text, maxNameCharacters}},
         SlicedCalls::maxCharacters},
        {u"blobDownloadFailed", 1, {{Kind::text, maxReasonCharacters}}, maxReasonCharacters},
        {u"blobLinkLeftToEngine", 4,
         {{Kind::string, maxLinkReportCharacters},
          {Kind::text, maxNameCharacters},
          {Kind::flag, 0},
          {Kind::number, 0}},
         maxLinkReportCharacters},
    };
    return all;
}

QString typeName(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return u"an array"_s;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return u"an object"_s;
    case QMetaType::QString:
        return u"a text"_s;
    case QMetaType::Bool:
        return u"true or false"_s;
    case QMetaType::Nullptr:
    case QMetaType::UnknownType:
        return u"null"_s;
    default:
        return u"a number"_s;
    }
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool fits(Kind kind, const QVariant &value)
{
    const int type = value.typeId();
    switch (kind) {
    case Kind::string:
        return type == QMetaType::QString;
    case Kind::text:
        return type == QMetaType::QString || type == QMetaType::Bool || type == QMetaType::Nullptr
               || type == QMetaType::UnknownType || isNumber(value);
    case Kind::flag:
        return type == QMetaType::Bool;
    case Kind::number:
        return isNumber(value);
    }
    return false;
}

} // namespace

namespace ScriptHandlers {

std::optional<QString> refusal(const QString &handler, const QVariantList &args,
                               const QHash<int, qsizetype> &longArguments)
{
    const auto found = std::find_if(signatures().cbegin(), signatures().cend(),
                                    [&handler](const Signature &s) { return handler == s.handler; });
    if (found == signatures().cend())
        return u"no such handler"_s;
    const Signature &signature = *found;
    const qsizetype count = args.size();
    if (count < signature.required || count > signature.arguments.size()) {
        const QString takes = signature.required == signature.arguments.size()
            ? QString::number(signature.required)
            : u"%1 to %2"_s.arg(signature.required).arg(signature.arguments.size());
        return u"%1 arguments, it takes %2"_s.arg(count).arg(takes);
    }
    qsizetype total = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const Argument &argument = signature.arguments.at(i);
        const auto sliced = longArguments.constFind(int(i));
        const bool isSliced = sliced != longArguments.cend();
        if (!isSliced && !fits(argument.kind, args.at(i)))
            return u"argument %1 is %2"_s.arg(i).arg(typeName(args.at(i)));
        if (isSliced && argument.kind != Kind::string && argument.kind != Kind::text)
            return u"argument %1 is a text"_s.arg(i);
        const qsizetype length = isSliced ? sliced.value()
            : args.at(i).typeId() == QMetaType::QString ? args.at(i).toString().size()
                                                         : 0;
        if (length > argument.maxCharacters)
            return u"argument %1 holds %2 characters, at most %3 are taken"_s.arg(i).arg(length).arg(argument.maxCharacters);
        total += length;
    }
    if (total > signature.maxCharacters)
        return u"%1 characters in all, at most %2 are taken"_s.arg(total).arg(signature.maxCharacters);
    return std::nullopt;
}

QStringList names()
{
    return {u"consoleLog"_s, u"downloadFile"_s, u"blobToBase64Handler"_s, u"blobDownloadFailed"_s};
}

void dispatch(const QString &handler, const QVariantList &args, PageDownloads &downloads)
{
    if (!downloads.isOpen())
        return;
    if (handler == u"consoleLog")
        consoleLog(args);
    else if (handler == u"downloadFile")
        downloads.downloadFile(args);
    else if (handler == u"blobToBase64Handler")
        downloads.blobToBase64Handler(args);
    else if (handler == u"blobDownloadFailed")
        downloads.blobDownloadFailed(args);
    else if (handler == u"blobLinkLeftToEngine")
        downloads.blobLinkLeftToEngine(args);
}

void consoleLog(const QVariantList &args)
{
    // This log site's own bounds, as the engine's console messages have theirs.
    static PageConsoleLog site;
    site.log(args.isEmpty() ? QString() : args.constFirst().toString());
}

} // namespace ScriptHandlers
