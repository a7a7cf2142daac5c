// Placed at document start into every document of the robot's interface,
// main frame and frames of any origin: catches links with a download
// attribute, whether the user clicks them or a script calls click(), and
// hands the download to the host (directly from the top window, by window
// messages from frames).
(function () {
  'use strict';
  var BRONTAVI_DOWNLOAD = 'BRONTAVI_DOWNLOAD';
  var BRONTAVI_DOWNLOAD_BASE64 = 'BRONTAVI_DOWNLOAD_BASE64';

  /*{{DOWNLOAD_HELPERS}}*/

  function downloadNameOf(anchor) {
    return anchor.download || anchor.getAttribute('download') || '';
  }

  function isDownloadLink(anchor) {
    return !!anchor.href && !!downloadNameOf(anchor);
  }

  var originalClick = window.HTMLAnchorElement.prototype.click;
  window.HTMLAnchorElement.prototype.click = function () {
    if (isDownloadLink(this)) {
      handleDownload(this.href, downloadNameOf(this));
      return;
    }
    return originalClick.call(this);
  };

  window.document.addEventListener('click', function (event) {
    var node = event.target;
    while (node && node.tagName !== 'A') {
      node = node.parentElement;
    }
    if (node && isDownloadLink(node)) {
      event.preventDefault();
      event.stopPropagation();
      event.stopImmediatePropagation();
      handleDownload(node.href, downloadNameOf(node));
    }
  }, true);

  // Frames pass their children's downloads on, one level at a time.
  if (window !== window.top) {
    window.addEventListener('message', function (event) {
      var data = event.data;
      if (data && (data.type === BRONTAVI_DOWNLOAD || data.type === BRONTAVI_DOWNLOAD_BASE64)) {
        window.parent.postMessage(data, '*');
      }
    });
  }
})();
