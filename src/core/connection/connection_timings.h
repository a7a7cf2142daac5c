#pragma once

// Durations of the connection page's timers; tests shorten them.
struct ConnectionTimings
{
    int loadTimeoutMs = 10000;       // load watchdog
    int errorWindowMs = 2000;        // further load errors ignored
    int downloadSettleMs = 500;      // isDownloading() stays true after a download
    int rendererPingMs = 5000;       // renderer watchdog: ping interval
    int rendererDeadlineMs = 15000;  // renderer watchdog: no answer for this long
    int rendererCrashWindowMs = 60000;  // a second renderer crash within this leaves
    int progressDelayMs = 1000;      // a download shows its progress after this long
    int engineDownloadWaitMs = 5000; // a blob link left to the engine waits this long for its download
    int downloadSilenceMs = 10 * 60 * 1000;  // a robot (or a page) that sends nothing for this long ends a download
};
