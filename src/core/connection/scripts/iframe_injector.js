// Run in the top window after every finished load: relays the frames'
// download messages to the host once per document, and places the download
// interception into every frame of this origin, now and as frames are added.
(function () {
  'use strict';
  var BRONTAVI_DOWNLOAD = 'BRONTAVI_DOWNLOAD';
  var BRONTAVI_DOWNLOAD_BASE64 = 'BRONTAVI_DOWNLOAD_BASE64';
  // A blob: link a frame left to the engine (see the link capture).
  var BRONTAVI_BLOB_LINK = 'BRONTAVI_BLOB_LINK';

  function injectDownloadInterceptor(win) {
    if (win._downloadInterceptorInjected) {
      return;
    }
    win._downloadInterceptorInjected = true;

    /*{{DOWNLOAD_HELPERS}}*/

    /*{{DOWNLOAD_LINK_CAPTURE}}*/
  }

  if (window !== window.top) {
    return;
  }

  if (!window._postMessageListenerAdded) {
    window._postMessageListenerAdded = true;
    window.addEventListener('message', function (event) {
      var data = event.data;
      var bridge = window.kestrovaBridge;
      if (!data || !bridge) {
        return;
      }
      if (data.type === BRONTAVI_DOWNLOAD_BASE64) {
        bridge.callHandler('blobToBase64Handler', data.base64Data, data.mimeType, data.filename);
      } else if (data.type === BRONTAVI_DOWNLOAD) {
        bridge.callHandler('downloadFile', data.url, data.filename);
      } else if (data.type === BRONTAVI_BLOB_LINK) {
        bridge.callHandler('blobLinkLeftToEngine', data.url, data.filename, data.sandboxed, data.recentLinks);
      }
    });
  }

  try {
    var frames = document.querySelectorAll('iframe, frame');
    for (var i = 0; i < frames.length; i++) {
      try {
        if (frames[i].contentWindow) {
          injectDownloadInterceptor(frames[i].contentWindow);
        }
      } catch (frameError) {
        // A frame of another origin: its own interceptor serves it.
      }
    }
  } catch (error) {
    console.error('[Download Interceptor] 遍历 iframe 失败:', error);
  }

  try {
    new MutationObserver(function (mutations) {
      mutations.forEach(function (mutation) {
        mutation.addedNodes.forEach(function (node) {
          if (node.tagName === 'IFRAME') {
            node.addEventListener('load', function () {
              try {
                injectDownloadInterceptor(node.contentWindow);
              } catch (frameError) {
                // Another origin, or gone.
              }
            });
          }
        });
      });
    }).observe(document.body, { childList: true, subtree: true });
  } catch (error) {
    console.error('[Download Interceptor] 设置 MutationObserver 失败:', error);
  }
})();
