// The system's requests to quit on Windows: the end of the user's session
// (see quit_requests.h). The window messages are read by a Win32 helper
// (win32/session_end.h); this file adapts them to Qt.

#include "platform/quit_requests.h"

#include "platform/win32/session_end.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <atomic>

namespace {

// The one listener of the process.
std::atomic<bool> listening{false};

class SessionEndListener final : public QuitRequests::Native, public QAbstractNativeEventFilter
{
public:
    explicit SessionEndListener(QuitRequests *owner)
        : m_owner(owner)
    {
        bool expected = false;
        if (!QCoreApplication::instance() || !listening.compare_exchange_strong(expected, true))
            return;
        m_listening = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~SessionEndListener() override
    {
        if (!m_listening)
            return;
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        listening.store(false);
    }

    bool isListening() const override { return m_listening; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
            return false;
        std::uintptr_t window = 0;
        switch (win32::sessionMessage(message, &window)) {
        case win32::SessionMessage::ending:
            // Sent to every top-level window of the program: the departure
            // runs once, before the first answer. Qt goes on to answer it.
            if (!m_ended) {
                m_ended = true;
                const win32::ShutdownBlock block(window, m_owner->sessionEndReason().toStdWString());
                Q_EMIT m_owner->sessionEnding();
            }
            return false;
        case win32::SessionMessage::queryEnd:
        case win32::SessionMessage::endCancelled:
        case win32::SessionMessage::other:
            // Qt allows the end (the program never vetoes it) and waits,
            // as the program does, for WM_ENDSESSION.
            return false;
        }
        return false;
    }

private:
    QuitRequests *m_owner;
    bool m_listening = false;
    bool m_ended = false;
};

} // namespace

std::unique_ptr<QuitRequests::Native> QuitRequests::makeNative(QuitRequests *owner)
{
    return std::make_unique<SessionEndListener>(owner);
}
