#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The system's requests to end the program, turned into signals on the GUI
// thread, so that the program quits as it does when its window is closed
// (the robot hears "Exited", the web profile writes its cookies and
// storage, the log is flushed) instead of being ended where it stands.
//
// Linux and other POSIX systems: SIGTERM (logout, shutdown, `kill`), SIGINT
// (Ctrl+C) and SIGHUP (its terminal went away) give quitRequested() with
// the signal's name. The signal handler writes the signal's number to a
// socket pair and does nothing else; a QSocketNotifier reads it in the event
// loop. Once a request has been read, the signals get back what they did
// before (by default: end the program), so that a second one ends a program
// whose quitting hangs. A signal that was ignored when the program started
// (SIGHUP under nohup) stays ignored.
//
// Windows: the end of the user's session (log off, shutdown, restart, an
// installer's restart manager) reaches a GUI program as WM_QUERYENDSESSION
// and then WM_ENDSESSION. The system ends the process as soon as
// WM_ENDSESSION has been answered, so a quit through the event loop would
// never finish: sessionEnding() is emitted while that message is handled,
// and what is connected to it must have done the program's whole departure
// when it returns (meanwhile a shutdown block reason tells the user what
// the program is doing). A window closed by the user or by taskkill without
// /F (WM_CLOSE) is an ordinary close and needs nothing from here.
//
// One object listens at a time (a second one does not: isListening() is
// false); GUI thread only.
class QuitRequests : public QObject
{
    Q_OBJECT

public:
    explicit QuitRequests(QObject *parent = nullptr);
    ~QuitRequests() override;

    // Whether the system's requests reach this object.
    bool isListening() const;

    // What the system shows the user while the program departs at the end
    // of the session (Windows), asked for at that moment (in the language
    // shown then).
    void setSessionEndReason(std::function<QString()> reason) { m_sessionEndReason = std::move(reason); }
    QString sessionEndReason() const { return m_sessionEndReason ? m_sessionEndReason() : QString(); }

    // The operating system's side: each system's file defines one, made by
    // makeNative().
    class Native
    {
    public:
        virtual ~Native() = default;
        virtual bool isListening() const = 0;
    };

Q_SIGNALS:
    // Quit as when the window is closed; `reason` names the request
    // ("SIGTERM", "SIGINT", "SIGHUP").
    void quitRequested(const QString &reason);
    // Windows: the session ends, and the process with it, when the handler
    // returns. Emitted once, directly.
    void sessionEnding();

private:
    static std::unique_ptr<Native> makeNative(QuitRequests *owner);

    std::unique_ptr<Native> m_native;
    std::function<QString()> m_sessionEndReason;
};
