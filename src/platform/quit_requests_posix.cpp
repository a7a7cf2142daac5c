// The system's requests to quit on POSIX systems: SIGTERM, SIGINT and SIGHUP
// through a socket pair read by a QSocketNotifier (see quit_requests.h).

#include "platform/quit_requests.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};

// The end the signal handler writes to; -1 while nobody listens. Read by
// the handler, so only ever set while the handlers are not installed.
std::atomic<int> signalWriteEnd{-1};

extern "C" void onQuitSignal(int signal)
{
    // Nothing but async-signal-safe calls: one write, which may fail (a
    // full socket already holds a request) without harm.
    const int savedErrno = errno;
    const int fd = signalWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return u"SIGTERM"_s;
    case SIGINT:
        return u"SIGINT"_s;
    case SIGHUP:
        return u"SIGHUP"_s;
    }
    return u"signal "_s + QString::number(signal);
}

} // namespace

namespace {

class SignalListener final : public QuitRequests::Native
{
public:
    explicit SignalListener(QuitRequests *owner)
    {
        int fds[2];
        if (signalWriteEnd.load() >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        m_readEnd = fds[1];
        m_writeEnd = fds[0];
        // Neither end may block: the handler must return at once, and the
        // reader takes what is there.
        ::fcntl(m_writeEnd, F_SETFL, ::fcntl(m_writeEnd, F_GETFL) | O_NONBLOCK);
        ::fcntl(m_readEnd, F_SETFL, ::fcntl(m_readEnd, F_GETFL) | O_NONBLOCK);
        signalWriteEnd.store(m_writeEnd);

        m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, owner);
        QObject::connect(m_notifier, &QSocketNotifier::activated, owner, [this, owner] {
            unsigned char numbers[16];
            int first = 0;
            for (;;) {
                const ssize_t count = ::read(m_readEnd, numbers, sizeof numbers);
                if (count <= 0)
                    break;
                if (!first)
                    first = numbers[0];
            }
            if (!first || m_requested)
                return;
            m_requested = true;
            // A second signal ends a program whose quitting hangs.
            restoreHandlers();
            Q_EMIT owner->quitRequested(signalName(first));
        });

        struct sigaction action = {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < quitSignals.size(); ++i) {
            struct sigaction previous = {};
            if (::sigaction(quitSignals[i], nullptr, &previous) != 0)
                continue;
            // Started with the signal ignored (nohup): it stays ignored.
            if (previous.sa_handler == SIG_IGN)
                continue;
            if (::sigaction(quitSignals[i], &action, &m_previous[i]) == 0)
                m_installed[i] = true;
        }
    }

    ~SignalListener() override
    {
        restoreHandlers();
        delete m_notifier;
        if (m_writeEnd >= 0) {
            signalWriteEnd.store(-1);
            ::close(m_writeEnd);
            ::close(m_readEnd);
        }
    }

    bool isListening() const override
    {
        for (const bool installed : m_installed) {
            if (installed)
                return true;
        }
        return false;
    }

private:
    void restoreHandlers()
    {
        for (std::size_t i = 0; i < quitSignals.size(); ++i) {
            if (m_installed[i])
                ::sigaction(quitSignals[i], &m_previous[i], nullptr);
            m_installed[i] = false;
        }
    }

    int m_readEnd = -1;
    int m_writeEnd = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::array<struct sigaction, quitSignals.size()> m_previous{};
    std::array<bool, quitSignals.size()> m_installed{};
    bool m_requested = false;
};

} // namespace

std::unique_ptr<QuitRequests::Native> QuitRequests::makeNative(QuitRequests *owner)
{
    return std::make_unique<SignalListener>(owner);
}
