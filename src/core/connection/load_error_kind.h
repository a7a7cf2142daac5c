#pragma once

#include <QString>

// The kind of a failed page load, and what the connection page does about it.
//
// Qt WebEngine reports a failed load with Chromium's net error number
// (net::ERR_CONNECTION_REFUSED is -102, ...). The connection page decides by
// kind names: SERVER_UNREACHABLE, TIMEOUT, CONNECTION_ABORTED,
// NETWORK_CONNECTION_LOST, CANNOT_CONNECT_TO_HOST and REDIRECT_FAILED make it
// leave; CONNECTION_RESET, CONNECTION_CLOSED, EMPTY_RESPONSE and
// INVALID_RESPONSE (the robot's server took the request and then dropped the
// connection or answered nothing usable) make it leave when the reload that
// follows fails the same way; every other kind is only logged. The one table
// that maps numbers to names is in load_error_kind.cpp.
class LoadErrorKind
{
public:
    enum class Action {
        // The robot cannot be reached: leave with a plain message bar.
        leave,
        // The robot did not answer in time: leave with the time-out warning.
        leaveTimedOut,
        // The robot's server dropped the request: the load watchdog's reload
        // tries once more; when that fails this way too, leave as `leave`.
        leaveAfterReload,
        // Anything else: logged, the page stays.
        logOnly,
    };

    // Chromium's net::ERR_ABORTED: a navigation that was cancelled (refused
    // by our URL policy, turned into a download, stopped). Never a failure.
    static constexpr int abortedNetError = -3;

    // The kind of a Chromium net error number; "UNKNOWN" for numbers outside
    // the table (and for 0 or HTTP status codes).
    static LoadErrorKind fromNetError(int netError);

    QString name() const { return m_name; }
    Action action() const;

private:
    explicit LoadErrorKind(QString name);

    QString m_name;
};
