#include "core/connection/load_error_kind.h"

using namespace Qt::StringLiterals;

namespace {

struct Row
{
    int netError;        // Chromium's number (net/base/net_error_list.h)
    const char *kind;    // the name the connection page logs and decides by
};

// Chromium net errors a robot's web interface can produce, by kind. Numbers
// not listed are "UNKNOWN" (logged only).
constexpr Row table[] = {
    // The robot does not accept the connection: nothing listens, or the
    // connection attempt failed on the way.
    {-102, "CANNOT_CONNECT_TO_HOST"},   // ERR_CONNECTION_REFUSED
    {-104, "CANNOT_CONNECT_TO_HOST"},   // ERR_CONNECTION_FAILED
    {-108, "CANNOT_CONNECT_TO_HOST"},   // ERR_ADDRESS_INVALID
    // No route to the robot.
    {-109, "SERVER_UNREACHABLE"},       // ERR_ADDRESS_UNREACHABLE
    // The robot did not answer in time.
    {-7, "TIMEOUT"},                    // ERR_TIMED_OUT
    {-118, "TIMEOUT"},                  // ERR_CONNECTION_TIMED_OUT
    // An established connection was dropped by this side's stack.
    {-103, "CONNECTION_ABORTED"},       // ERR_CONNECTION_ABORTED
    // The PC lost its network.
    {-106, "NETWORK_CONNECTION_LOST"},  // ERR_INTERNET_DISCONNECTED
    {-21, "NETWORK_CONNECTION_LOST"},   // ERR_NETWORK_CHANGED
    // Redirects that cannot be followed.
    {-310, "REDIRECT_FAILED"},          // ERR_TOO_MANY_REDIRECTS
    {-311, "REDIRECT_FAILED"},          // ERR_UNSAFE_REDIRECT
    {-303, "REDIRECT_FAILED"},          // ERR_INVALID_REDIRECT
    // The robot's server took the request and then dropped the connection:
    // reset, closed before the answer was complete, or without any answer.
    {-101, "CONNECTION_RESET"},         // ERR_CONNECTION_RESET
    {-100, "CONNECTION_CLOSED"},        // ERR_CONNECTION_CLOSED
    {-354, "CONNECTION_CLOSED"},        // ERR_CONTENT_LENGTH_MISMATCH
    {-355, "CONNECTION_CLOSED"},        // ERR_INCOMPLETE_CHUNKED_ENCODING
    {-324, "EMPTY_RESPONSE"},           // ERR_EMPTY_RESPONSE
    // ... or answered with what is no usable HTTP response.
    {-320, "INVALID_RESPONSE"},         // ERR_INVALID_RESPONSE
    {-370, "INVALID_RESPONSE"},         // ERR_INVALID_HTTP_RESPONSE
    {-321, "INVALID_RESPONSE"},         // ERR_INVALID_CHUNKED_ENCODING
    {-325, "INVALID_RESPONSE"},         // ERR_RESPONSE_HEADERS_TOO_BIG
    {-346, "INVALID_RESPONSE"},         // ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH
    {-349, "INVALID_RESPONSE"},         // ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_DISPOSITION
    {-350, "INVALID_RESPONSE"},         // ERR_RESPONSE_HEADERS_MULTIPLE_LOCATION
    {-357, "INVALID_RESPONSE"},         // ERR_RESPONSE_HEADERS_TRUNCATED
    // Logged only: the address itself is at fault.
    {-105, "HOST_LOOKUP"},              // ERR_NAME_NOT_RESOLVED
    {-137, "HOST_LOOKUP"},              // ERR_NAME_RESOLUTION_FAILED
    {-300, "BAD_URL"},                  // ERR_INVALID_URL
    {-312, "BAD_URL"},                  // ERR_UNSAFE_PORT
    {-301, "UNSUPPORTED_SCHEME"},       // ERR_DISALLOWED_URL_SCHEME
    {-302, "UNSUPPORTED_SCHEME"},       // ERR_UNKNOWN_URL_SCHEME
    {LoadErrorKind::abortedNetError, "CANCELLED"},  // ERR_ABORTED
};

} // namespace

LoadErrorKind::LoadErrorKind(QString name)
    : m_name(std::move(name))
{
}

LoadErrorKind LoadErrorKind::fromNetError(int netError)
{
    for (const Row &row : table) {
        if (row.netError == netError)
            return LoadErrorKind(QString::fromLatin1(row.kind));
    }
    return LoadErrorKind(u"UNKNOWN"_s);
}

LoadErrorKind::Action LoadErrorKind::action() const
{
    if (m_name == u"TIMEOUT")
        return Action::leaveTimedOut;
    if (m_name == u"CONNECTION_ABORTED" || m_name == u"CANNOT_CONNECT_TO_HOST"
        || m_name == u"NETWORK_CONNECTION_LOST" || m_name == u"REDIRECT_FAILED"
        || m_name == u"SERVER_UNREACHABLE")
        return Action::leave;
    if (m_name == u"CONNECTION_RESET" || m_name == u"CONNECTION_CLOSED" || m_name == u"EMPTY_RESPONSE"
        || m_name == u"INVALID_RESPONSE")
        return Action::leaveAfterReload;
    return Action::logOnly;
}
