#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTimer;

// Pages of a robot interface that is buggy or hostile, as the client may
// meet one: each does what a real interface should not, and reports what
// it saw, in window variables and as a beacon to "/answer" (a request the
// test sees through WebInterface::requestReceived()).
//
//   /hostile/             an index of the pages below (and of HostileTextPages),
//                         to try them by hand
//   /hostile/dialogs      ask(kind) opens an alert, confirm or prompt from a
//                         timer and reports the answer ("/answer?kind=K&
//                         value=V": "closed", "true"/"false", "text:..." or
//                         "null"); loop(n) calls alert() n times in a row
//                         and reports how many returned ("kind=loop");
//                         guardLeaving() asks before the page is left (a
//                         "beforeunload" handler; it needs a click on the
//                         page first, #pad); #file is a file input
//                         ("kind=file&value=<count of files>" on a choice);
//                         leaveThenAlert(url) navigates and at once shows an
//                         alert
//   /hostile/schemes      links to addresses of other schemes (#mailto,
//                         #settings, #custom, #javascript, #file, #ftp), a
//                         link with target="_blank" (#blank), openWindow()
//                         (window.open), #aboutBlank, goTo(address) (a
//                         script's navigation), frameTo(address) (a frame)
//   /hostile/permissions  request(kind) asks for geolocation, notifications,
//                         camera, microphone, screen, midi, clipboard,
//                         pointerLock or fullscreen (the last two on the next
//                         click on #pad) and reports "kind=K&value=granted|
//                         denied|<error name>"
//   /hostile/base64       startAndReload(name, size): a blobToBase64Handler
//                         call of `size` bytes cut short by a reload;
//                         save(name, size): the same call left to finish;
//                         blobAddress(size): a blob of patternBytes(size);
//                         slowReading(ms): the page's FileReader answers
//                         that much later
//   /hostile/downloads    many(count, prefix, path, query): `count` download
//                         links <path><prefix><i>.bin<query> (path
//                         /dl/file/ unless given) clicked at once
//   /hostile/bridge       calls of the bridge that are not what its
//                         handlers take: wrongCount(), wrongTypes(),
//                         arrayArgument(n), manyArguments(n), bigCall(n)
//   /hostile/slow/<name>  a file that the robot prepares before it answers:
//                         "?after=<ms>" holds the answer that long, then
//                         sends fileBytes(<name>); "&stallAfter=<bytes>"
//                         sends the head and that many bytes of a longer
//                         body and then nothing more (the connection stays
//                         open)
class HostilePages : public QObject
{
    Q_OBJECT

public:
    explicit HostilePages(QObject *parent = nullptr);
    ~HostilePages() override;

    // `held` is told of each request the pages answer later, as they
    // arrive (the server's own after-request hook sees only those answered
    // at once).
    void addRoutes(QHttpServer &server, std::function<void(const QHttpServerRequest &request)> held);

private:
    // Answers held back, and those left hanging.
    struct Held;
    QList<std::shared_ptr<Held>> m_held;
};
