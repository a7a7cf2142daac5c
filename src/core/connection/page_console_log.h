#pragma once

#include <QString>

#include <chrono>
#include <memory>

// One place where a robot's page writes console text into the log (the
// engine's console messages, the bridge's "consoleLog"): "WebView Console: "
// + the text, its secrets filtered (filterSecrets()).
//
// A page is not trusted to be brief or calm. The text is cut to
// maxTextLength characters before it is filtered, the cut saying how much it
// left out ("… (N more characters)"); and per interval at most
// entriesPerInterval entries, holding at most charactersPerInterval
// characters of page text, are written. Entries beyond are counted, and
// once the interval is over one line tells the count (at the next entry,
// or by a timer when the page has fallen silent). So one site adds at most
// entriesPerInterval + 1 entries per interval to the log, whatever the
// page sends.
//
// GUI thread only (its timer runs there); the object may go at any time,
// a count still pending then is given up.
class PageConsoleLog
{
public:
    static constexpr qsizetype maxTextLength = 4096;
    static constexpr int entriesPerInterval = 50;
    static constexpr qsizetype charactersPerInterval = 64 * 1024;
    static constexpr std::chrono::milliseconds defaultInterval{10000};

    explicit PageConsoleLog(std::chrono::milliseconds interval = defaultInterval);
    ~PageConsoleLog();

    PageConsoleLog(const PageConsoleLog &) = delete;
    PageConsoleLog &operator=(const PageConsoleLog &) = delete;

    // One console message of the page.
    void log(const QString &text);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
