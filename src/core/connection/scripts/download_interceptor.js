// Placed at document start into every document of the robot's interface,
// main frame and frames of any origin: catches links with a download
// attribute, whether the user clicks them or a script calls click(), and
// hands the download to the host (directly from the top window, by window
// messages from frames).
(function () {
  'use strict';
  var BRONTAVI_DOWNLOAD = 'BRONTAVI_DOWNLOAD';
  var BRONTAVI_DOWNLOAD_BASE64 = 'BRONTAVI_DOWNLOAD_BASE64';
  // A blob: link left to the engine (see the link capture).
  var BRONTAVI_BLOB_LINK = 'BRONTAVI_BLOB_LINK';

  /*{{DOWNLOAD_HELPERS}}*/

  /*{{DOWNLOAD_LINK_CAPTURE}}*/

  // Frames pass their children's downloads on, one level at a time.
  if (window !== window.top) {
    window.addEventListener('message', function (event) {
      var data = event.data;
      if (data && (data.type === BRONTAVI_DOWNLOAD || data.type === BRONTAVI_DOWNLOAD_BASE64
                   || data.type === BRONTAVI_BLOB_LINK)) {
        window.parent.postMessage(data, '*');
      }
    });
  }
})();
