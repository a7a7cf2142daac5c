#include "core/generated/l10n.h"

#include "core/generated/intl/messages_all.h"

using namespace Qt::StringLiterals;

namespace {
std::optional<S> &currentInstance()
{
    static std::optional<S> instance;
    return instance;
}
} // namespace

QString S::localeName(const AppLocale &locale)
{
    if (locale.countryCode && locale.countryCode->isEmpty())
        return locale.languageCode;
    QString name = locale.languageCode;
    if (locale.scriptCode && !locale.scriptCode->isEmpty())
        name += u'_' + *locale.scriptCode;
    if (locale.countryCode)
        name += u'_' + locale.countryCode->toUpper();
    return name.replace(u'-', u'_');
}

S S::load(const AppLocale &locale)
{
    const QString name = localeName(locale);
    initializeMessages(name);
    Intl::setCurrentLocaleName(name);
    currentInstance() = S();
    return *currentInstance();
}

const S &S::current()
{
    Q_ASSERT_X(currentInstance().has_value(), "S::current", "read before the first S::load");
    // S carries no state, so an instance serves even before the first load.
    static const S fallback;
    return currentInstance() ? *currentInstance() : fallback;
}

const QList<AppLocale> &AppLocalizationDelegate::supportedLocales()
{
    static const QList<AppLocale> locales{
        AppLocale{u"en"_s, std::nullopt, std::nullopt},
        AppLocale{u"zh"_s, std::nullopt, std::nullopt},
    };
    return locales;
}

bool AppLocalizationDelegate::isSupported(const AppLocale &locale) const
{
    for (const AppLocale &supported : supportedLocales()) {
        if (supported.languageCode == locale.languageCode)
            return true;
    }
    return false;
}

QString S::about() const
{
    return Intl::message(u"About"_s, u"about"_s, {});
}

QString S::address() const
{
    return Intl::message(u"Address"_s, u"address"_s, {});
}

QString S::allNonLatestLogsCleared() const
{
    return Intl::message(u"All non-latest logs have been cleared"_s, u"allNonLatestLogsCleared"_s, {});
}

QString S::appDescription() const
{
    return Intl::message(u"Brontavi Collaborative Robot Client Software"_s, u"appDescription"_s, {});
}

QString S::back() const
{
    return Intl::message(u"Back"_s, u"back"_s, {});
}

QString S::backToList() const
{
    return Intl::message(u"Back to List"_s, u"backToList"_s, {});
}

QString S::cancel() const
{
    return Intl::message(u"Cancel"_s, u"cancel"_s, {});
}

QString S::clearHistory() const
{
    return Intl::message(u"Clear History"_s, u"clearHistory"_s, {});
}

QString S::clearOldLogs() const
{
    return Intl::message(u"Clear Old Logs"_s, u"clearOldLogs"_s, {});
}

QString S::close() const
{
    return Intl::message(u"Close"_s, u"close"_s, {});
}

QString S::commonIssues() const
{
    return Intl::message(u"Common Issues"_s, u"commonIssues"_s, {});
}

QString S::confirm() const
{
    return Intl::message(u"Confirm"_s, u"confirm"_s, {});
}

QString S::connect() const
{
    return Intl::message(u"Connect"_s, u"connect"_s, {});
}

QString S::connectable() const
{
    return Intl::message(u"Connectable"_s, u"connectable"_s, {});
}

QString S::connecting(const QString &value) const
{
    return Intl::message(u"Connecting to: "_s + Intl::argumentText(value), u"connecting"_s, {QVariant(value)});
}

QString S::connectionConfirmation() const
{
    return Intl::message(u"Connection Confirmation"_s, u"connectionConfirmation"_s, {});
}

QString S::connectionFailedContent() const
{
    return Intl::message(u"If connection to the robot fails, please check:\n1. Whether the robot is running normally\n2. Whether the network connection is stable\n3. Whether the robot IP address is correct\n4. Check the logs for more error information"_s, u"connectionFailedContent"_s, {});
}

QString S::connectionFailedTitle() const
{
    return Intl::message(u"Connection Failed"_s, u"connectionFailedTitle"_s, {});
}

QString S::connectionHistory() const
{
    return Intl::message(u"Connection History"_s, u"connectionHistory"_s, {});
}

QString S::connectionInterruptedError(const QString &value) const
{
    return Intl::message(u"Robot connection interrupted: "_s + Intl::argumentText(value), u"connectionInterruptedError"_s, {QVariant(value)});
}

QString S::copied() const
{
    return Intl::message(u"Copied"_s, u"copied"_s, {});
}

QString S::copy() const
{
    return Intl::message(u"Copy"_s, u"copy"_s, {});
}

QString S::copyright() const
{
    return Intl::message(u"© 2026 Kestrova Technologies Co., Ltd. All rights reserved."_s, u"copyright"_s, {});
}

QString S::deviceNotFoundContent() const
{
    return Intl::message(u"If you cannot find your robot in the list, please check:\n1. Whether the robot is powered on and running normally\n2. Whether the robot and this computer are connected to the same network\n3. Whether the network firewall is blocking robot discovery\n4. Try manually entering the robot's IP address to connect"_s, u"deviceNotFoundContent"_s, {});
}

QString S::deviceNotFoundTitle() const
{
    return Intl::message(u"Robot Not Found"_s, u"deviceNotFoundTitle"_s, {});
}

QString S::deviceOccupied() const
{
    return Intl::message(u"This robot is occupied and temporarily unavailable for connection"_s, u"deviceOccupied"_s, {});
}

QString S::deviceUnavailable() const
{
    return Intl::message(u"This robot is unavailable, some features may be limited"_s, u"deviceUnavailable"_s, {});
}

QString S::downloadLogFile() const
{
    return Intl::message(u"Download Log File"_s, u"downloadLogFile"_s, {});
}

QString S::downloadNotSupported() const
{
    return Intl::message(u"Download of this type of link is not supported"_s, u"downloadNotSupported"_s, {});
}

QString S::enterIpAddress() const
{
    return Intl::message(u"Please enter robot IP address (e.g., 192.168.1.1)"_s, u"enterIpAddress"_s, {});
}

QString S::errorClearingLogs(const QString &value) const
{
    return Intl::message(u"Error clearing logs "_s + Intl::argumentText(value), u"errorClearingLogs"_s, {QVariant(value)});
}

QString S::establishingConnection() const
{
    return Intl::message(u"Establishing connection..."_s, u"establishingConnection"_s, {});
}

QString S::faq() const
{
    return Intl::message(u"Frequently Asked Questions"_s, u"faq"_s, {});
}

QString S::faq1Answer() const
{
    return Intl::message(u"Click the RSS icon button on the bottom toolbar and enter the robot's IP address to connect manually."_s, u"faq1Answer"_s, {});
}

QString S::faq1Question() const
{
    return Intl::message(u"How to manually connect to a robot?"_s, u"faq1Question"_s, {});
}

QString S::faq2Answer() const
{
    return Intl::message(u"Click the translation icon button on the bottom toolbar to switch the interface language between Chinese and English."_s, u"faq2Answer"_s, {});
}

QString S::faq2Question() const
{
    return Intl::message(u"How to switch languages?"_s, u"faq2Question"_s, {});
}

QString S::faq3Answer() const
{
    return Intl::message(u"Click the history icon button on the bottom toolbar to view recently connected robots."_s, u"faq3Answer"_s, {});
}

QString S::faq3Question() const
{
    return Intl::message(u"How to view connection history?"_s, u"faq3Question"_s, {});
}

QString S::fileDownloadComplete(const QString &value) const
{
    return Intl::message(u"File download complete: "_s + Intl::argumentText(value), u"fileDownloadComplete"_s, {QVariant(value)});
}

QString S::fileDownloadFailed(const QString &value) const
{
    return Intl::message(u"An error occurred during download, please try again: "_s + Intl::argumentText(value), u"fileDownloadFailed"_s, {QVariant(value)});
}

QString S::help() const
{
    return Intl::message(u"Help"_s, u"help"_s, {});
}

QString S::helpOverview() const
{
    return Intl::message(u"Help Overview"_s, u"helpOverview"_s, {});
}

QString S::helpOverviewContent() const
{
    return Intl::message(u"This software is used to connect and control Brontavi collaborative robots. The software can automatically discover robots on the local network, or you can manually enter the IP address to connect."_s, u"helpOverviewContent"_s, {});
}

QString S::helpOverviewTitle() const
{
    return Intl::message(u"Instructions"_s, u"helpOverviewTitle"_s, {});
}

QString S::invalidIpAddress() const
{
    return Intl::message(u"Invalid IP address format\nCorrect format example: 192.168.1.1"_s, u"invalidIpAddress"_s, {});
}

QString S::ipAddress() const
{
    return Intl::message(u"IP Address"_s, u"ipAddress"_s, {});
}

QString S::lastUpdated(const QString &value) const
{
    return Intl::message(u"Last updated on "_s + Intl::argumentText(value), u"lastUpdated"_s, {QVariant(value)});
}

QString S::loading(double percent) const
{
    return Intl::message(u"Loading ("_s + Intl::argumentText(percent) + u"%)"_s, u"loading"_s, {QVariant(percent)});
}

QString S::loadingFailed() const
{
    return Intl::message(u"Loading failed, please check your network or try again later"_s, u"loadingFailed"_s, {});
}

QString S::loadingTimeout() const
{
    return Intl::message(u"Loading timeout, please check your network or try again later"_s, u"loadingTimeout"_s, {});
}

QString S::logAnalysisContent() const
{
    return Intl::message(u"Log files contain important debugging information:\n- [INFO] level logs: Record normal operation flow\n- [WARNING] level logs: Record potential issues\n- [ERROR] level logs: Record errors and exceptions\nBy analyzing these logs, problems can be quickly located and resolved."_s, u"logAnalysisContent"_s, {});
}

QString S::logAnalysisTitle() const
{
    return Intl::message(u"Log Analysis"_s, u"logAnalysisTitle"_s, {});
}

QString S::logDirectoryContent() const
{
    return Intl::message(u"The log directory location is:"_s, u"logDirectoryContent"_s, {});
}

QString S::logDirectoryDescription() const
{
    return Intl::message(u"You can find detailed operation logs in this directory for troubleshooting."_s, u"logDirectoryDescription"_s, {});
}

QString S::logDirectoryTitle() const
{
    return Intl::message(u"Log Directory Location"_s, u"logDirectoryTitle"_s, {});
}

QString S::logFileDownloadedTo(const QString &value) const
{
    return Intl::message(u"Log file downloaded to "_s + Intl::argumentText(value), u"logFileDownloadedTo"_s, {QVariant(value)});
}

QString S::logFiles() const
{
    return Intl::message(u"Log Files"_s, u"logFiles"_s, {});
}

QString S::logManagement() const
{
    return Intl::message(u"Log Management"_s, u"logManagement"_s, {});
}

QString S::logViewer() const
{
    return Intl::message(u"Log Viewer"_s, u"logViewer"_s, {});
}

QString S::logViewerContent() const
{
    return Intl::message(u"Access the log viewer through the menu button on the bottom toolbar. Here you can:\n1. View current and historical logs\n2. Download log files\n3. Clean up old logs"_s, u"logViewerContent"_s, {});
}

QString S::logViewerTitle() const
{
    return Intl::message(u"Log Viewer"_s, u"logViewerTitle"_s, {});
}

QString S::manualConnection() const
{
    return Intl::message(u"Manual Connection"_s, u"manualConnection"_s, {});
}

QString S::manualDevice() const
{
    return Intl::message(u"Manual Add"_s, u"manualDevice"_s, {});
}

QString S::more() const
{
    return Intl::message(u"More"_s, u"more"_s, {});
}

QString S::name() const
{
    return Intl::message(u"Name"_s, u"name"_s, {});
}

QString S::noConnectionRecordsAvailable() const
{
    return Intl::message(u"No connection records available"_s, u"noConnectionRecordsAvailable"_s, {});
}

QString S::noDeviceFound() const
{
    return Intl::message(u"No robots found?"_s, u"noDeviceFound"_s, {});
}

QString S::noLogFilesAvailable() const
{
    return Intl::message(u"No log files available for download"_s, u"noLogFilesAvailable"_s, {});
}

QString S::noLogsFound() const
{
    return Intl::message(u"No log files found"_s, u"noLogsFound"_s, {});
}

QString S::occupied() const
{
    return Intl::message(u"Occupied"_s, u"occupied"_s, {});
}

QString S::pleaseEnterIpAddress() const
{
    return Intl::message(u"Please enter IP address"_s, u"pleaseEnterIpAddress"_s, {});
}

QString S::refresh() const
{
    return Intl::message(u"Refresh"_s, u"refresh"_s, {});
}

QString S::requestTimeout() const
{
    return Intl::message(u"Request timeout, please try again later"_s, u"requestTimeout"_s, {});
}

QString S::selectedLogFileNotFound() const
{
    return Intl::message(u"Selected log file not found"_s, u"selectedLogFileNotFound"_s, {});
}

QString S::status() const
{
    return Intl::message(u"Status"_s, u"status"_s, {});
}

QString S::switchLanguage() const
{
    return Intl::message(u"切换到中文"_s, u"switchLanguage"_s, {});
}

QString S::thirdPartyDisclaimer() const
{
    return Intl::message(u"Third Party Disclaimer"_s, u"thirdPartyDisclaimer"_s, {});
}

QString S::unavailable() const
{
    return Intl::message(u"Unavailable"_s, u"unavailable"_s, {});
}

QString S::version(const QString &value) const
{
    return Intl::message(u"Version "_s + Intl::argumentText(value), u"version"_s, {QVariant(value)});
}

QString S::website() const
{
    return Intl::message(u"www.kestrova.example"_s, u"website"_s, {});
}

QString S::webviewNotLoadingContent() const
{
    return Intl::message(u"If the robot control interface fails to load, please try:\n1. Check your computer's network connection\n2. Refresh the page\n3. Restart the robot\n4. Check the logs for relevant error information"_s, u"webviewNotLoadingContent"_s, {});
}

QString S::webviewNotLoadingTitle() const
{
    return Intl::message(u"Control Interface Not Loading"_s, u"webviewNotLoadingTitle"_s, {});
}

// The robot table's context menu.
QString S::copyAddress() const
{
    return Intl::message(u"Copy address"_s, u"copyAddress"_s, {});
}

QString S::openInBrowser() const
{
    return Intl::message(u"Open in browser"_s, u"openInBrowser"_s, {});
}

// Log export.

QString S::logExportFailed(const QString &value) const
{
    return Intl::message(u"Log export failed: "_s + Intl::argumentText(value), u"logExportFailed"_s, {QVariant(value)});
}

QString S::showInFolder() const
{
    return Intl::message(u"Show in folder"_s, u"showInFolder"_s, {});
}

// Downloads on the connection page: progress.
QString S::downloadProgress(const QString &value) const
{
    return Intl::message(u"Downloading: "_s + Intl::argumentText(value), u"downloadProgress"_s, {QVariant(value)});
}

// Downloads on the connection page: a download the engine saves was cancelled.
QString S::downloadCancelled() const
{
    return Intl::message(u"The download was cancelled"_s, u"downloadCancelled"_s, {});
}

// Downloads on the connection page: what failed (the argument says why).
QString S::downloadFetchFailed(const QString &value) const
{
    return Intl::message(u"The robot did not deliver the file: "_s + Intl::argumentText(value), u"downloadFetchFailed"_s, {QVariant(value)});
}

QString S::downloadWriteFailed(const QString &value) const
{
    return Intl::message(u"The file could not be saved: "_s + Intl::argumentText(value), u"downloadWriteFailed"_s, {QVariant(value)});
}

QString S::downloadContentInvalid(const QString &value) const
{
    return Intl::message(u"The content the page handed over cannot be read: "_s + Intl::argumentText(value), u"downloadContentInvalid"_s, {QVariant(value)});
}

QString S::downloadAddressInvalid(const QString &value) const
{
    return Intl::message(u"The page offered an address that cannot be downloaded: "_s + Intl::argumentText(value), u"downloadAddressInvalid"_s, {QVariant(value)});
}

QString S::downloadEngineStopped(const QString &value) const
{
    return Intl::message(u"The browser engine stopped the download: "_s + Intl::argumentText(value), u"downloadEngineStopped"_s, {QVariant(value)});
}

QString S::downloadPageReaderFailed() const
{
    return Intl::message(u"The page could not hand the file over"_s, u"downloadPageReaderFailed"_s, {});
}

QString S::storagePermissionDenied() const
{
    return Intl::message(u"The storage permission was denied"_s, u"storagePermissionDenied"_s, {});
}

QString S::storagePermissionPermanentlyDenied() const
{
    return Intl::message(u"The storage permission was denied for good"_s, u"storagePermissionPermanentlyDenied"_s, {});
}

QString S::storagePermissionUnknown(const QString &value) const
{
    return Intl::message(u"The storage permission request ended as: "_s + Intl::argumentText(value), u"storagePermissionUnknown"_s, {QVariant(value)});
}

QString S::downloadUnknownError() const
{
    return Intl::message(u"Unknown error"_s, u"downloadUnknownError"_s, {});
}

// Downloads on the connection page: why it failed.
QString S::downloadHttpStatus(const QString &value) const
{
    return Intl::message(u"HTTP status "_s + Intl::argumentText(value), u"downloadHttpStatus"_s, {QVariant(value)});
}

QString S::downloadConnectionRefused() const
{
    return Intl::message(u"the connection was refused"_s, u"downloadConnectionRefused"_s, {});
}

QString S::downloadConnectionClosed() const
{
    return Intl::message(u"the robot closed the connection early"_s, u"downloadConnectionClosed"_s, {});
}

QString S::downloadHostNotFound() const
{
    return Intl::message(u"the robot's address was not found"_s, u"downloadHostNotFound"_s, {});
}

QString S::downloadNoAnswer() const
{
    return Intl::message(u"no answer in time"_s, u"downloadNoAnswer"_s, {});
}

QString S::downloadDiskFull() const
{
    return Intl::message(u"the disk is full"_s, u"downloadDiskFull"_s, {});
}

QString S::downloadNoPermission() const
{
    return Intl::message(u"no permission to write into the downloads folder"_s, u"downloadNoPermission"_s, {});
}

QString S::downloadReadOnly() const
{
    return Intl::message(u"the disk is read-only"_s, u"downloadReadOnly"_s, {});
}

QString S::downloadFolderNotCreated(const QString &value) const
{
    return Intl::message(u"cannot create the folder "_s + Intl::argumentText(value), u"downloadFolderNotCreated"_s, {QVariant(value)});
}

QString S::downloadNoFolder() const
{
    return Intl::message(u"no downloads folder or home folder is known"_s, u"downloadNoFolder"_s, {});
}

QString S::downloadNotBase64() const
{
    return Intl::message(u"it is not valid Base64"_s, u"downloadNotBase64"_s, {});
}

QString S::downloadNotDataUri() const
{
    return Intl::message(u"it is not a valid data: address"_s, u"downloadNotDataUri"_s, {});
}

QString S::downloadRedirectRefused(const QString &value) const
{
    return Intl::message(u"it sent the download on to another kind of address, which is not followed: "_s
                             + Intl::argumentText(value),
                         u"downloadRedirectRefused"_s, {QVariant(value)});
}

// Downloads on the connection page: the robot asked for a password.
QString S::downloadPasswordRequested() const
{
    return Intl::message(u"The robot asked for a password: downloads never send one, so the file was not saved"_s,
                         u"downloadPasswordRequested"_s, {});
}

// The connection page: the robot refused this client.
QString S::connectionRefusedByRobot() const
{
    return Intl::message(u"The robot refused this connection: another client may be in control of it"_s,
                         u"connectionRefusedByRobot"_s, {});
}

// Robot networks and the robot table's search.
QString S::robotNetworks() const
{
    return Intl::message(u"Robot Networks"_s, u"robotNetworks"_s, {});
}

QString S::robotNetworksHint() const
{
    return Intl::message(u"Robots behind a router are not found by the broadcast search. Add their networks here: every address of them is then asked directly, every 2 seconds."_s, u"robotNetworksHint"_s, {});
}

QString S::robotNetworkPlaceholder() const
{
    return Intl::message(u"e.g. 10.20.0.0/22 or 10.20.0.10-10.20.0.90"_s, u"robotNetworkPlaceholder"_s, {});
}

QString S::add() const
{
    return Intl::message(u"Add"_s, u"add"_s, {});
}

QString S::save() const
{
    return Intl::message(u"Save"_s, u"save"_s, {});
}

QString S::edit() const
{
    return Intl::message(u"Edit"_s, u"edit"_s, {});
}

QString S::remove() const
{
    return Intl::message(u"Remove"_s, u"remove"_s, {});
}

QString S::noRobotNetworks() const
{
    return Intl::message(u"No robot networks: only the computer's own networks are searched"_s, u"noRobotNetworks"_s, {});
}

QString S::robotNetworkAddresses(const QString &value) const
{
    return Intl::message(Intl::argumentText(value) + u" addresses"_s, u"robotNetworkAddresses"_s, {QVariant(value)});
}

QString S::robotNetworkOneAddress() const
{
    return Intl::message(u"1 address"_s, u"robotNetworkOneAddress"_s, {});
}

QString S::robotNetworkEmpty() const
{
    return Intl::message(u"Please enter a network"_s, u"robotNetworkEmpty"_s, {});
}

QString S::robotNetworkInvalid() const
{
    return Intl::message(u"Invalid network. Examples: 10.20.0.0/22, 10.20.0.10-10.20.0.90, 10.20.0.7"_s, u"robotNetworkInvalid"_s, {});
}

QString S::robotNetworkReversed() const
{
    return Intl::message(u"The first address must not come after the last"_s, u"robotNetworkReversed"_s, {});
}

QString S::robotNetworkTooLarge() const
{
    return Intl::message(u"Too many addresses: at most 4096 in one network (a /20)"_s, u"robotNetworkTooLarge"_s, {});
}

QString S::robotNetworkReserved() const
{
    return Intl::message(u"Multicast and reserved addresses cannot be asked"_s, u"robotNetworkReserved"_s, {});
}

QString S::robotNetworkOverlaps(const QString &value) const
{
    return Intl::message(u"Overlaps with "_s + Intl::argumentText(value), u"robotNetworkOverlaps"_s, {QVariant(value)});
}

QString S::robotNetworkTooMany() const
{
    return Intl::message(u"At most 16 networks"_s, u"robotNetworkTooMany"_s, {});
}

QString S::searchRobots() const
{
    return Intl::message(u"Search by name or address"_s, u"searchRobots"_s, {});
}

QString S::noRobotMatches(const QString &value) const
{
    return Intl::message(u"No robot matches \""_s + Intl::argumentText(value) + u"\""_s, u"noRobotMatches"_s, {QVariant(value)});
}

// The connection page: its renderer crashed twice within a minute.
QString S::pageCrashedError(const QString &value) const
{
    return Intl::message(u"The robot's page crashed again and was closed: "_s + Intl::argumentText(value),
                         u"pageCrashedError"_s, {QVariant(value)});
}

// The connection page: the robot page's own dialogs.
QString S::leavePageConfirmation() const
{
    return Intl::message(u"Leave this page? Changes you made may not be saved."_s, u"leavePageConfirmation"_s, {});
}

QString S::suppressPageDialogs() const
{
    return Intl::message(u"Don't show more dialogs from this page"_s, u"suppressPageDialogs"_s, {});
}

// Downloads on the connection page: waiting, cancelling, refusing.
QString S::downloadRobotSilent(const QString &value) const
{
    return Intl::message(u"the robot sent nothing for "_s + Intl::argumentText(value) + u" minutes"_s, u"downloadRobotSilent"_s, {QVariant(value)});
}

QString S::downloadWaitingForRobot() const
{
    return Intl::message(u"Waiting for the robot to send the file…"_s, u"downloadWaitingForRobot"_s, {});
}

QString S::downloadsWaitingInLine(const QString &value) const
{
    return Intl::message(u""_s + Intl::argumentText(value) + u" more waiting"_s, u"downloadsWaitingInLine"_s, {QVariant(value)});
}

QString S::cancelDownload() const
{
    return Intl::message(u"Cancel download"_s, u"cancelDownload"_s, {});
}

QString S::cancelDownloadOf(const QString &value) const
{
    return Intl::message(u"Cancel "_s + Intl::argumentText(value), u"cancelDownloadOf"_s, {QVariant(value)});
}

QString S::cancelAllDownloads() const
{
    return Intl::message(u"Cancel all downloads"_s, u"cancelAllDownloads"_s, {});
}

QString S::downloadTooMany() const
{
    return Intl::message(u"Too many downloads at once: this file was not saved"_s, u"downloadTooMany"_s, {});
}

QString S::downloadSandboxRefused() const
{
    return Intl::message(u"Nothing was saved: the file was offered by a frame of the page that may not download files"_s, u"downloadSandboxRefused"_s, {});
}

// Shown by Windows while the program departs at the end of the session.
QString S::sessionEndReason() const
{
    return Intl::message(u"Leaving the robot and saving its page's data"_s, u"sessionEndReason"_s, {});
}

// The robot tabs: one tab per open robot beside the list.
QString S::tabsFull(const QString &value) const
{
    return Intl::message(u"At most "_s + Intl::argumentText(value) + u" robots can be open at once. Close one of them first."_s, u"tabsFull"_s, {QVariant(value)});
}

QString S::closeRobotTab(const QString &value) const
{
    return Intl::message(u"Close "_s + Intl::argumentText(value), u"closeRobotTab"_s, {QVariant(value)});
}

QString S::closeTab() const
{
    return Intl::message(u"Close Tab"_s, u"closeTab"_s, {});
}

QString S::nextTab() const
{
    return Intl::message(u"Next Tab"_s, u"nextTab"_s, {});
}

QString S::previousTab() const
{
    return Intl::message(u"Previous Tab"_s, u"previousTab"_s, {});
}

QString S::robotOpenInTab() const
{
    return Intl::message(u"Open in a tab"_s, u"robotOpenInTab"_s, {});
}

QString S::robotHealthAnswering() const
{
    return Intl::message(u"Answering"_s, u"robotHealthAnswering"_s, {});
}

QString S::robotHealthNotAnswering() const
{
    return Intl::message(u"Not answering"_s, u"robotHealthNotAnswering"_s, {});
}

QString S::robotHealthOccupied() const
{
    return Intl::message(u"Occupied by another client"_s, u"robotHealthOccupied"_s, {});
}

QString S::robotHealthPresenceLost() const
{
    return Intl::message(u"Presence channel lost, reconnecting"_s, u"robotHealthPresenceLost"_s, {});
}

QString S::robotMessage(const QString &name, const QString &message) const
{
    return Intl::message(u"%1: %2"_s.arg(name, message), u"robotMessage"_s, {QVariant(QStringList{name, message})});
}

// What screen readers say of controls whose look tells it.
QString S::robotList() const
{
    return Intl::message(u"Robots"_s, u"robotList"_s, {});
}

QString S::robotListHint() const
{
    return Intl::message(u"Enter connects to the robot of the current row; the menu key offers more"_s, u"robotListHint"_s, {});
}

QString S::sortedAscending() const
{
    return Intl::message(u"Sorted ascending"_s, u"sortedAscending"_s, {});
}

QString S::sortedDescending() const
{
    return Intl::message(u"Sorted descending"_s, u"sortedDescending"_s, {});
}

QString S::sortByColumn() const
{
    return Intl::message(u"Sorts the table by this column"_s, u"sortByColumn"_s, {});
}

QString S::clearSearch() const
{
    return Intl::message(u"Clear the search"_s, u"clearSearch"_s, {});
}

QString S::noDeviceFoundHint() const
{
    return Intl::message(u"Shows what to check when a robot is missing"_s, u"noDeviceFoundHint"_s, {});
}

QString S::toolbar() const
{
    return Intl::message(u"Toolbar"_s, u"toolbar"_s, {});
}

QString S::robotPageToolbar() const
{
    return Intl::message(u"Robot page toolbar"_s, u"robotPageToolbar"_s, {});
}

QString S::shortcut(const QString &value) const
{
    return Intl::message(u"Shortcut: "_s + Intl::argumentText(value), u"shortcut"_s, {QVariant(value)});
}

QString S::robotNotAnswering(const QString &name, const QString &since) const
{
    return Intl::message(u"%1 is not answering since %2 — what the page shows may be out of date"_s.arg(name, since),
                         u"robotNotAnswering"_s, {QVariant(QStringList{name, since})});
}

QString S::robotAnsweringAgain(const QString &name) const
{
    return Intl::message(u"%1 is answering again"_s.arg(name), u"robotAnsweringAgain"_s,
                         {QVariant(QStringList{name})});
}

QString S::robotOccupiedByOther(const QString &name) const
{
    return Intl::message(u"%1 is now occupied by another client — this page may no longer control it"_s.arg(name),
                         u"robotOccupiedByOther"_s, {QVariant(QStringList{name})});
}

QString S::presenceReconnecting(const QString &name) const
{
    return Intl::message(u"Lost the presence channel to %1 — reconnecting"_s.arg(name), u"presenceReconnecting"_s,
                         {QVariant(QStringList{name})});
}

QString S::reload() const
{
    return Intl::message(u"Reload"_s, u"reload"_s, {});
}

QString S::robotHealth() const
{
    return Intl::message(u"Robot status"_s, u"robotHealth"_s, {});
}
