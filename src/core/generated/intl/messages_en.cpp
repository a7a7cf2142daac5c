// The English message catalog: every key of the program with its English text.

#include "core/generated/intl/messages_all.h"

using namespace Qt::StringLiterals;

namespace {

class MessagesEn final : public MessageLookup
{
public:
    QString localeName() const override { return u"en"_s; }

    const QHash<QString, MessageEntry> &messages() const override
    {
        // Built on first use and kept for the life of the process.
        static const QHash<QString, MessageEntry> table = _notInlinedMessages();
        return table;
    }

private:
    static QHash<QString, MessageEntry> _notInlinedMessages()
    {
        return {
            {u"about"_s, MessageEntry(u"About"_s)},
            {u"address"_s, MessageEntry(u"Address"_s)},
            {u"allNonLatestLogsCleared"_s, MessageEntry(u"All non-latest logs have been cleared"_s)},
            {u"appDescription"_s, MessageEntry(u"Brontavi Collaborative Robot Client Software"_s)},
            {u"appName"_s, MessageEntry(u"Kestrova"_s)},
            {u"back"_s, MessageEntry(u"Back"_s)},
            {u"backToList"_s, MessageEntry(u"Back to List"_s)},
            {u"cancel"_s, MessageEntry(u"Cancel"_s)},
            {u"clearHistory"_s, MessageEntry(u"Clear History"_s)},
            {u"clearOldLogs"_s, MessageEntry(u"Clear Old Logs"_s)},
            {u"clearScreen"_s, MessageEntry(u"Clear Screen"_s)},
            {u"close"_s, MessageEntry(u"Close"_s)},
            {u"commonIssues"_s, MessageEntry(u"Common Issues"_s)},
            {u"confirm"_s, MessageEntry(u"Confirm"_s)},
            {u"connect"_s, MessageEntry(u"Connect"_s)},
            {u"connectable"_s, MessageEntry(u"Connectable"_s)},
            {u"connecting"_s, parameterised(u"Connecting to: "_s)},
            {u"connectionConfirmation"_s, MessageEntry(u"Connection Confirmation"_s)},
            {u"connectionFailedContent"_s, MessageEntry(u"If connection to the robot fails, please check:\n1. Whether the robot is running normally\n2. Whether the network connection is stable\n3. Whether the robot IP address is correct\n4. Check the logs for more error information"_s)},
            {u"connectionFailedTitle"_s, MessageEntry(u"Connection Failed"_s)},
            {u"connectionHistory"_s, MessageEntry(u"Connection History"_s)},
            {u"connectionInterrupted"_s, MessageEntry(u"Connection interrupted"_s)},
            {u"connectionInterruptedError"_s, parameterised(u"Robot connection interrupted: "_s)},
            {u"connectionTimeout"_s, MessageEntry(u"Connection timed out"_s)},
            {u"console"_s, MessageEntry(u"Console"_s)},
            {u"copied"_s, MessageEntry(u"Copied"_s)},
            {u"copy"_s, MessageEntry(u"Copy"_s)},
            {u"copyright"_s, MessageEntry(u"© 2026 Kestrova Technologies Co., Ltd. All rights reserved."_s)},
            {u"developerTools"_s, MessageEntry(u"Developer Tools"_s)},
            {u"deviceNotFoundContent"_s, MessageEntry(u"If you cannot find your robot in the list, please check:\n1. Whether the robot is powered on and running normally\n2. Whether the robot and this computer are connected to the same network\n3. Whether the network firewall is blocking robot discovery\n4. Try manually entering the robot's IP address to connect"_s)},
            {u"deviceNotFoundTitle"_s, MessageEntry(u"Robot Not Found"_s)},
            {u"deviceOccupied"_s, MessageEntry(u"This robot is occupied and temporarily unavailable for connection"_s)},
            {u"deviceUnavailable"_s, MessageEntry(u"This robot is unavailable, some features may be limited"_s)},
            {u"downloadLogFile"_s, MessageEntry(u"Download Log File"_s)},
            {u"downloadNotSupported"_s, MessageEntry(u"Download of this type of link is not supported"_s)},
            {u"elements"_s, MessageEntry(u"Elements"_s)},
            {u"enterIpAddress"_s, MessageEntry(u"Please enter robot IP address (e.g., 192.168.1.1)"_s)},
            {u"errorClearingLogs"_s, parameterised(u"Error clearing logs "_s)},
            {u"establishingConnection"_s, MessageEntry(u"Establishing connection..."_s)},
            {u"faq"_s, MessageEntry(u"Frequently Asked Questions"_s)},
            {u"faq1Answer"_s, MessageEntry(u"Click the RSS icon button on the bottom toolbar and enter the robot's IP address to connect manually."_s)},
            {u"faq1Question"_s, MessageEntry(u"How to manually connect to a robot?"_s)},
            {u"faq2Answer"_s, MessageEntry(u"Click the translation icon button on the bottom toolbar to switch the interface language between Chinese and English."_s)},
            {u"faq2Question"_s, MessageEntry(u"How to switch languages?"_s)},
            {u"faq3Answer"_s, MessageEntry(u"Click the history icon button on the bottom toolbar to view recently connected robots."_s)},
            {u"faq3Question"_s, MessageEntry(u"How to view connection history?"_s)},
            {u"fileDownloadComplete"_s, parameterised(u"File download complete: "_s)},
            {u"fileDownloadFailed"_s, parameterised(u"An error occurred during download, please try again: "_s)},
            {u"fileFormatError"_s, MessageEntry(u"File format error"_s)},
            {u"followUs"_s, MessageEntry(u"Follow Us"_s)},
            {u"headers"_s, MessageEntry(u"Headers"_s)},
            {u"help"_s, MessageEntry(u"Help"_s)},
            {u"helpOverview"_s, MessageEntry(u"Help Overview"_s)},
            {u"helpOverviewContent"_s, MessageEntry(u"This software is used to connect and control Brontavi collaborative robots. The software can automatically discover robots on the local network, or you can manually enter the IP address to connect."_s)},
            {u"helpOverviewTitle"_s, MessageEntry(u"Instructions"_s)},
            {u"invalidIpAddress"_s, MessageEntry(u"Invalid IP address format\nCorrect format example: 192.168.1.1"_s)},
            {u"ipAddress"_s, MessageEntry(u"IP Address"_s)},
            {u"lastUpdated"_s, parameterised(u"Last updated on "_s)},
            {u"loadFailed"_s, MessageEntry(u"Load failed"_s)},
            {u"loading"_s, parameterised(u"Loading ("_s, u"%)"_s)},
            {u"loadingFailed"_s, MessageEntry(u"Loading failed, please check your network or try again later"_s)},
            {u"loadingTimeout"_s, MessageEntry(u"Loading timeout, please check your network or try again later"_s)},
            {u"logAnalysisContent"_s, MessageEntry(u"Log files contain important debugging information:\n- [INFO] level logs: Record normal operation flow\n- [WARNING] level logs: Record potential issues\n- [ERROR] level logs: Record errors and exceptions\nBy analyzing these logs, problems can be quickly located and resolved."_s)},
            {u"logAnalysisTitle"_s, MessageEntry(u"Log Analysis"_s)},
            {u"logDirectoryContent"_s, MessageEntry(u"The log directory location is:"_s)},
            {u"logDirectoryDescription"_s, MessageEntry(u"You can find detailed operation logs in this directory for troubleshooting."_s)},
            {u"logDirectoryTitle"_s, MessageEntry(u"Log Directory Location"_s)},
            {u"logFileDownloaded"_s, MessageEntry(u"Log file downloaded"_s)},
            {u"logFileDownloadedTo"_s, parameterised(u"Log file downloaded to "_s)},
            {u"logFiles"_s, MessageEntry(u"Log Files"_s)},
            {u"logManagement"_s, MessageEntry(u"Log Management"_s)},
            {u"logViewer"_s, MessageEntry(u"Log Viewer"_s)},
            {u"logViewerContent"_s, MessageEntry(u"Access the log viewer through the menu button on the bottom toolbar. Here you can:\n1. View current and historical logs\n2. Download log files\n3. Clean up old logs"_s)},
            {u"logViewerTitle"_s, MessageEntry(u"Log Viewer"_s)},
            {u"manualConnection"_s, MessageEntry(u"Manual Connection"_s)},
            {u"manualDevice"_s, MessageEntry(u"Manual Add"_s)},
            {u"method"_s, MessageEntry(u"Method"_s)},
            {u"more"_s, MessageEntry(u"More"_s)},
            {u"name"_s, MessageEntry(u"Name"_s)},
            {u"network"_s, MessageEntry(u"Network"_s)},
            {u"noConnectionRecordsAvailable"_s, MessageEntry(u"No connection records available"_s)},
            {u"noDeviceFound"_s, MessageEntry(u"No robots found?"_s)},
            {u"noHtmlContent"_s, MessageEntry(u"No HTML content"_s)},
            {u"noLogFilesAvailable"_s, MessageEntry(u"No log files available for download"_s)},
            {u"noLogsFound"_s, MessageEntry(u"No log files found"_s)},
            {u"occupied"_s, MessageEntry(u"Occupied"_s)},
            {u"pleaseEnterIpAddress"_s, MessageEntry(u"Please enter IP address"_s)},
            {u"refresh"_s, MessageEntry(u"Refresh"_s)},
            {u"requestTimeout"_s, MessageEntry(u"Request timeout, please try again later"_s)},
            {u"requests"_s, parameterised(u"Requests: "_s)},
            {u"searchElements"_s, MessageEntry(u"Search elements"_s)},
            {u"selectedLogFileNotFound"_s, MessageEntry(u"Selected log file not found"_s)},
            {u"serverError"_s, MessageEntry(u"Server error"_s)},
            {u"status"_s, MessageEntry(u"Status"_s)},
            {u"statusCode"_s, MessageEntry(u"Status Code"_s)},
            {u"storage"_s, MessageEntry(u"Storage"_s)},
            {u"switchLanguage"_s, MessageEntry(u"切换到中文"_s)},
            {u"thirdPartyDisclaimer"_s, MessageEntry(u"Third Party Disclaimer"_s)},
            {u"unableToGetDirectory"_s, MessageEntry(u"Unable to get directory"_s)},
            {u"unavailable"_s, MessageEntry(u"Unavailable"_s)},
            {u"url"_s, MessageEntry(u"URL"_s)},
            {u"version"_s, parameterised(u"Version "_s)},
            {u"webViewLoadError"_s, parameterised(u"WebView load error "_s)},
            {u"website"_s, MessageEntry(u"www.kestrova.example"_s)},
            {u"webviewNotLoadingContent"_s, MessageEntry(u"If the robot control interface fails to load, please try:\n1. Check your computer's network connection\n2. Refresh the page\n3. Restart the robot\n4. Check the logs for relevant error information"_s)},
            {u"webviewNotLoadingTitle"_s, MessageEntry(u"Control Interface Not Loading"_s)},
        };
    }
};

} // namespace

const MessageLookup &messagesEn()
{
    static const MessagesEn catalog;
    return catalog;
}
