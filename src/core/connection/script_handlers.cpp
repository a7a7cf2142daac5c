#include "core/connection/script_handlers.h"

#include "core/connection/page_downloads.h"
#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"

using namespace Qt::StringLiterals;

namespace ScriptHandlers {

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
    // A page cannot fill the log: one entry holds at most this much of it.
    constexpr qsizetype maxLength = 16 * 1024;
    QString text = args.isEmpty() ? QString() : args.constFirst().toString();
    if (text.size() > maxLength)
        text = text.left(maxLength) + u"…"_s;
    // Secrets stay out of the log here as in the page's console messages.
    LoggerManager().info(u"WebView Console: "_s + filterSecrets(text));
}

} // namespace ScriptHandlers
