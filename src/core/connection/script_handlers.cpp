#include "core/connection/script_handlers.h"

#include "core/connection/page_console_log.h"
#include "core/connection/page_downloads.h"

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
    // This log site's own bounds, as the engine's console messages have theirs.
    static PageConsoleLog site;
    site.log(args.isEmpty() ? QString() : args.constFirst().toString());
}

} // namespace ScriptHandlers
