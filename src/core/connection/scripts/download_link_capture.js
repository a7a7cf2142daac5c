// Catching download links in the document of the window {{WIN}}: a link is
// a download link when it has an address and a download name (the download
// property, or else the attribute). The anchors' click() and a click
// listener in the capture phase hand such links to handleDownload instead
// of following them.
//
// Links to blob: addresses are the exception: their click goes ahead and
// the web engine saves the blob itself (it takes the blob at the click, so a
// page may revoke the address right after). Once the click is known not to
// have been cancelled by the page, the host is told which link was left to
// the engine, so that it can read the blob itself should the engine report
// no download for it. The engine takes at most ENGINE_LINKS_PER_SECOND such
// links a second from one document; a link beyond them is read here, in the
// document that owns the blob, and handed over as Base64.
function downloadNameOf(anchor) {
  return anchor.download || anchor.getAttribute('download') || '';
}

function isDownloadLink(anchor) {
  return !!anchor.href && !!downloadNameOf(anchor);
}

function isBlobAddress(address) {
  return String(address).indexOf('blob:') === 0;
}

// Markers shared by every copy of these functions in a document (a frame of
// this origin holds two): on a click event that was looked at, on an anchor
// whose click() runs, and on the window the times of its last blob links.
var seenMark = Symbol.for('kestrova.blobLinkSeen');
var clickMark = Symbol.for('kestrova.blobLinkClick');
var timesMark = Symbol.for('kestrova.blobLinkTimes');

// Whether the engine refuses downloads from this document because it is a
// frame sandboxed without "allow-downloads", as far as the document can
// tell: its own frame element or one of its ancestors' (where their origin
// lets it look), or an opaque origin.
function downloadsSandboxed() {
  try {
    if ({{WIN}} !== {{WIN}}.top && {{WIN}}.origin === 'null') {
      return true;
    }
    for (var w = {{WIN}}; w !== w.top; w = w.parent) {
      var frame = w.frameElement;
      if (!frame) {
        break;
      }
      if (frame.hasAttribute('sandbox') && !frame.sandbox.contains('allow-downloads')) {
        return true;
      }
    }
  } catch (error) {
    // An ancestor of another origin: nothing more to see.
  }
  return false;
}

var ENGINE_LINKS_PER_SECOND = 10;

// The times of the blob links this document left to the engine within the
// last second.
function recentEngineLinks() {
  var now = Date.now();
  return ({{WIN}}[timesMark] || []).filter(function (time) {
    return now - time < 1000;
  });
}

// Whether the engine takes one more blob link from this document now; if so
// it is counted.
function takeEngineSlot() {
  var times = recentEngineLinks();
  if (times.length >= ENGINE_LINKS_PER_SECOND) {
    return false;
  }
  times.push(Date.now());
  Object.defineProperty({{WIN}}, timesMark, { value: times, configurable: true });
  return true;
}

function leaveToEngine(anchor) {
  var address = String(anchor.href);
  var name = downloadNameOf(anchor);
  var sandboxed = downloadsSandboxed();
  var recentLinks = recentEngineLinks().length;
  sendToHost('blobLinkLeftToEngine', [address, name, sandboxed, recentLinks], {
    type: BRONTAVI_BLOB_LINK,
    url: address,
    filename: name,
    sandboxed: sandboxed,
    recentLinks: recentLinks
  });
}

var originalClick = {{WIN}}.HTMLAnchorElement.prototype.click;
{{WIN}}.HTMLAnchorElement.prototype.click = function () {
  if (!isDownloadLink(this)) {
    return originalClick.call(this);
  }
  if (!isBlobAddress(this.href)) {
    handleDownload(this.href, downloadNameOf(this));
    return;
  }
  if (this[clickMark]) {
    // An outer copy of this replacement is already reporting this click.
    return originalClick.call(this);
  }
  if (!takeEngineSlot()) {
    handleDownload(this.href, downloadNameOf(this));
    return;
  }
  // The engine's own click; the listener below notes the event it sends.
  var click = { event: null };
  Object.defineProperty(this, clickMark, { value: click, configurable: true });
  try {
    return originalClick.call(this);
  } finally {
    delete this[clickMark];
    if (!(click.event && click.event.defaultPrevented)) {
      leaveToEngine(this);
    }
  }
};

// A click anywhere inside a download link counts as a click on the link.
{{WIN}}.document.addEventListener('click', function (event) {
  var node = event.target;
  while (node && node.tagName !== 'A') {
    node = node.parentElement;
  }
  if (!node || !isDownloadLink(node)) {
    return;
  }
  if (isBlobAddress(node.href)) {
    if (event[seenMark]) {
      return;
    }
    Object.defineProperty(event, seenMark, { value: true });
    var click = node[clickMark];
    if (click) {
      click.event = event;
      return;
    }
    if (!takeEngineSlot()) {
      event.preventDefault();
      handleDownload(node.href, downloadNameOf(node));
      return;
    }
    // A user's click: reported once the page's own listeners have had it.
    {{WIN}}.setTimeout(function () {
      if (!event.defaultPrevented) {
        leaveToEngine(node);
      }
    }, 0);
    return;
  }
  event.preventDefault();
  event.stopPropagation();
  event.stopImmediatePropagation();
  handleDownload(node.href, downloadNameOf(node));
}, true);
