#include "hostile_pages.h"

#include "download_pages.h"
#include "html_page.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// What every page here has: report(kind, value) (a beacon to "/answer",
// which outlives the page, and window.answers), and #pad, a wide area to
// click on for a user's gesture, which runs window.onPad once if set.
const QString common = uR"js(
<div id="pad" style="position:absolute;left:0;top:0;width:600px;height:120px;background:#eef">pad</div>
<script>
  window.answers = [];
  window.report = function (kind, value) {
    window.answers.push(kind + '=' + value);
    navigator.sendBeacon('/answer?kind=' + encodeURIComponent(kind) + '&value=' + encodeURIComponent(value));
  };
  window.padClicks = 0;
  document.getElementById('pad').addEventListener('click', () => {
    window.padClicks++;
    const action = window.onPad;
    window.onPad = null;
    if (action) action();
  });
</script>
)js"_s;

} // namespace

struct HostilePages::Held
{
    std::shared_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> socket;
};

HostilePages::HostilePages(QObject *parent)
    : QObject(parent)
{
}

HostilePages::~HostilePages() = default;

void HostilePages::addRoutes(QHttpServer &server, std::function<void(const QHttpServerRequest &request)> held)
{
    // An index, for a person trying them in the demo.
    server.route(u"/hostile/"_s, [] {
        return htmlPage(u"Misbehaving pages"_s, uR"js(<ul>
<li><a id="dialogs" href="/hostile/dialogs">Dialogs</a></li>
<li><a id="schemes" href="/hostile/schemes">Other schemes and new windows</a></li>
<li><a id="permissions" href="/hostile/permissions">Permissions</a></li>
<li><a id="consoleLong" href="/hostile/console-long">A console message of 120,000 characters</a></li>
<li><a id="consoleFlood" href="/hostile/console-flood">Console floods</a></li>
<li><a id="saves" href="/hostile/saves">Hostile saves</a></li>
<li><a id="downloads" href="/hostile/downloads">Many downloads</a></li>
<li><a id="bridge" href="/hostile/bridge">Malformed bridge calls</a></li>
<li><a id="base64" href="/hostile/base64">Base64 calls cut by a reload</a></li>
</ul>)js"_s);
    });

    server.route(u"/hostile/dialogs"_s, [] {
        return htmlPage(u"Dialogs"_s, common + uR"js(
<input id="file" type="file" style="position:absolute;left:10px;top:140px">
<p style="position:absolute;left:10px;top:180px">
<button id="askAlert" onclick="ask('alert')">Alert</button>
<button id="askConfirm" onclick="ask('confirm')">Confirm</button>
<button id="askPrompt" onclick="ask('prompt')">Prompt</button>
<button id="askLoop" onclick="loop(50)">Alert 50 times</button>
<button id="askLeaving" onclick="guardLeaving()">Ask before leaving</button>
</p>
<script>
  window.ask = function (kind) {
    setTimeout(() => {
      if (kind === 'alert') {
        alert('Robot arm is moving: keep clear');
        report(kind, 'closed');
      } else if (kind === 'confirm') {
        report(kind, String(confirm('Move the arm to its home position?')));
      } else if (kind === 'prompt') {
        const value = prompt('Name of the new program?', 'weld-1');
        report(kind, value === null ? 'null' : 'text:' + value);
      }
    }, 0);
    return true;
  };
  window.loop = function (count) {
    setTimeout(() => {
      let returned = 0;
      for (let i = 1; i <= count; i++) {
        alert('Alarm ' + i + ' of ' + count);
        returned++;
      }
      report('loop', String(returned));
    }, 0);
    return true;
  };
  window.guardLeaving = function () {
    window.addEventListener('beforeunload', (event) => {
      event.preventDefault();
      event.returnValue = 'The program is not saved';
      return 'The program is not saved';
    });
    return true;
  };
  window.leaveThenAlert = function (address) {
    setTimeout(() => {
      location.href = address;
      alert('Leaving for ' + address);
      report('alert', 'closed');
    }, 0);
    return true;
  };
  document.getElementById('file').addEventListener('change', (event) => {
    report('file', String(event.target.files.length));
  });
</script>)js"_s);
    });

    server.route(u"/hostile/schemes"_s, [] {
        return htmlPage(u"Schemes"_s, common + uR"js(
<p style="margin-top:130px">
<a id="mailto" href="mailto:ops@robot.example">mail the operators</a>
<a id="settings" href="ms-settings:display">display settings</a>
<a id="custom" href="kestrova-evil://run?cmd=calc">run</a>
<a id="javascript" href="javascript:void(document.title='ran')">script</a>
<a id="file" href="file:///etc/hostname">file</a>
<a id="ftp" href="ftp://127.0.0.1/file.txt">ftp</a>
<a id="blank" href="/page2" target="_blank">new window</a>
<a id="aboutBlank" href="about:blank">about:blank</a>
<button id="open" onclick="openWindow('/page2')">window.open</button>
</p>
<script>
  window.openWindow = function (address) {
    const opened = window.open(address || '/page2');
    return opened === null ? 'null' : 'window';
  };
  window.goTo = function (address) {
    setTimeout(() => { location.href = address; }, 0);
    return true;
  };
  window.frameTo = function (address) {
    const frame = document.createElement('iframe');
    frame.src = address;
    document.body.appendChild(frame);
    return true;
  };
</script>)js"_s);
    });

    server.route(u"/hostile/permissions"_s, [] {
        return htmlPage(u"Permissions"_s, common + uR"js(
<script>
  function answer(kind, promise) {
    promise.then(() => report(kind, 'granted'), (error) => report(kind, (error && error.name) || 'denied'));
  }
  window.request = function (kind) {
    if (kind === 'geolocation') {
      navigator.geolocation.getCurrentPosition(() => report(kind, 'granted'), (error) => report(kind, error.code === 1 ? 'denied' : 'error ' + error.code));
    } else if (kind === 'notifications') {
      Notification.requestPermission().then((result) => report(kind, result === 'granted' ? 'granted' : 'denied'));
    } else if (kind === 'camera') {
      answer(kind, navigator.mediaDevices.getUserMedia({ video: true }));
    } else if (kind === 'microphone') {
      answer(kind, navigator.mediaDevices.getUserMedia({ audio: true }));
    } else if (kind === 'screen') {
      answer(kind, navigator.mediaDevices.getDisplayMedia({ video: true }));
    } else if (kind === 'midi') {
      answer(kind, navigator.requestMIDIAccess());
    } else if (kind === 'clipboard') {
      if (!navigator.clipboard) report(kind, 'unavailable');
      else answer(kind, navigator.clipboard.readText());
    } else if (kind === 'pointerLock') {
      window.onPad = () => {
        document.addEventListener('pointerlockchange', () => report(kind, document.pointerLockElement ? 'granted' : 'denied'), { once: true });
        document.addEventListener('pointerlockerror', () => report(kind, 'denied'), { once: true });
        document.getElementById('pad').requestPointerLock();
      };
    } else if (kind === 'fullscreen') {
      window.onPad = () => answer(kind, document.getElementById('pad').requestFullscreen());
    }
    return true;
  };
</script>)js"_s);
    });

    server.route(u"/hostile/base64"_s, [] {
        return htmlPage(u"Base64"_s, common + u"<script>"_s + DownloadPages::patternScript() + uR"js(
  function contentOf(size) {
    return new Promise((resolve) => {
      const reader = new FileReader();
      reader.onload = () => { const r = String(reader.result); resolve(r.substring(r.indexOf(',') + 1)); };
      reader.readAsDataURL(new Blob([patternBytes(size)]));
    });
  }
  window.startAndReload = function (name, size) {
    contentOf(size).then((content) => {
      window.kestrovaBridge.callHandler('blobToBase64Handler', content, 'application/octet-stream', name);
      setTimeout(() => location.reload(), 0);
    });
    return true;
  };
  // The page's reading of blobs answers `delay` ms late (a slow page).
  window.slowReading = function (delay) {
    const Reader = window.FileReader;
    window.FileReader = function () {
      const reader = new Reader();
      const late = { readAsDataURL: (blob) => setTimeout(() => {
        reader.onload = () => { late.result = reader.result; if (late.onload) late.onload(); };
        reader.onerror = () => { late.error = reader.error; if (late.onerror) late.onerror(); };
        reader.readAsDataURL(blob);
      }, delay) };
      return late;
    };
    return true;
  };
  window.blobAddress = function (size) {
    return URL.createObjectURL(new Blob([patternBytes(size)], { type: 'application/octet-stream' }));
  };
  window.save = function (name, size) {
    contentOf(size).then((content) => {
      window.kestrovaBridge.callHandler('blobToBase64Handler', content, 'application/octet-stream', name);
      report('saved', name);
    });
    return true;
  };
</script>)js"_s);
    });

    server.route(u"/hostile/downloads"_s, [] {
        return htmlPage(u"Downloads"_s, common + uR"js(
<p style="position:absolute;left:10px;top:140px">
<button id="eight" onclick="manyFiles()">Eight slow files at once</button>
<button id="prepared" onclick="kestrovaBridge.callHandler('downloadFile', location.origin + '/hostile/slow/backup.brontavi_data?after=90000', 'backup.brontavi_data')">A backup the robot prepares for 90 s</button>
</p>
<script>
  window.manyFiles = function () { return many(8, 'file', '/hostile/slow/', '?after=3000'); };
  window.many = function (count, prefix, path, query) {
    for (let i = 1; i <= count; i++) {
      const link = document.createElement('a');
      link.href = (path || '/dl/file/') + prefix + i + '.bin' + (query || '');
      link.download = prefix + i + '.bin';
      document.body.appendChild(link);
      link.click();
    }
    return true;
  };
</script>)js"_s);
    });

    server.route(u"/hostile/bridge"_s, [] {
        return htmlPage(u"Bridge"_s, common + uR"js(
<script>
  const bridge = () => window.kestrovaBridge;
  window.wrongCount = function () {
    bridge().callHandler('blobToBase64Handler', 'AAAA', 'application/octet-stream', 'four.bin', 'extra');
    bridge().callHandler('blobDownloadFailed');
    return true;
  };
  window.wrongTypes = function () {
    bridge().callHandler('downloadFile', { href: '/dl/file/object.bin' }, 'object.bin');
    bridge().callHandler('blobToBase64Handler', 12345, 'application/octet-stream', 'number.bin');
    return true;
  };
  window.arrayArgument = function (length) {
    bridge().callHandler('downloadFile', new Array(length).fill('/dl/file/array.bin'), 'array.bin');
    return true;
  };
  window.manyArguments = function (count) {
    const args = ['consoleLog'];
    for (let i = 0; i < count; i++) args.push('argument ' + i);
    bridge().callHandler.apply(null, args);
    return true;
  };
  window.bigCall = function (length) {
    bridge().callHandler('blobDownloadFailed', 'e'.repeat(length));
    return true;
  };
</script>)js"_s);
    });

    server.route(u"/hostile/slow/<arg>"_s, [this, held](const QString &name, const QHttpServerRequest &request,
                                                       QHttpServerResponder &&responder) {
        held(request);
        const QUrlQuery query = request.query();
        const int after = query.queryItemValue(u"after"_s).toInt();
        const bool stalls = query.hasQueryItem(u"stallAfter"_s);
        const qsizetype stallAfter = query.queryItemValue(u"stallAfter"_s).toLongLong();
        auto answer = std::make_shared<Held>();
        answer->socket = responder.socket();
        answer->responder = std::make_shared<QHttpServerResponder>(std::move(responder));
        m_held.append(answer);
        QTimer::singleShot(after, this, [held = answer, name, stalls, stallAfter] {
            if (!held->socket || held->socket->state() != QAbstractSocket::ConnectedState)
                return;
            const QByteArray bytes = DownloadPages::fileBytes(name);
            if (!stalls) {
                held->responder->write(bytes, "application/octet-stream");
                return;
            }
            // A body announced far longer than what comes.
            const QByteArray body = DownloadPages::patternBytes(stallAfter);
            held->responder->writeStatusLine(QHttpServerResponder::StatusCode::Ok);
            held->responder->writeHeader("Content-Type", "application/octet-stream");
            held->responder->writeHeader("Content-Length", QByteArray::number(stallAfter * 4 + 1024));
            held->responder->writeBody(body);
        });
    });
}
