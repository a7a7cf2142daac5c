// The two functions shared by the download interceptor and the frame
// injector, written for the window {{WIN}}: the document's own window in the
// interceptor, a frame's window in the injector.

// Hands a download to the host: through the bridge in the top window, as a
// window message to the parent anywhere else.
function sendToHost(handlerName, handlerArgs, postMessageData) {
  if ({{WIN}} === {{WIN}}.top) {
    if ({{WIN}}.kestrovaBridge) {
      {{WIN}}.kestrovaBridge.callHandler.apply(null, [handlerName].concat(handlerArgs));
    }
  } else {
    {{WIN}}.parent.postMessage(postMessageData, '*');
  }
}

// A blob is read here, in the document that owns it (only its own origin
// may read it); any other address goes on as it is.
function handleDownload(url, filename) {
  if (String(url).indexOf('blob:') === 0) {
    {{WIN}}.fetch(url)
      .then(function (response) {
        if (!response.ok) {
          throw new Error('fetch 失败，状态: ' + response.status);
        }
        return response.blob();
      })
      .then(function (blob) {
        var reader = new {{WIN}}.FileReader();
        reader.onload = function () {
          var result = String(reader.result);
          var content = result.substring(result.indexOf(',') + 1);
          sendToHost('blobToBase64Handler', [content, blob.type, filename], {
            type: BRONTAVI_DOWNLOAD_BASE64,
            base64Data: content,
            mimeType: blob.type,
            filename: filename
          });
        };
        reader.onerror = function () {
          console.error('[handleDownload] FileReader 错误:', reader.error);
        };
        reader.readAsDataURL(blob);
      })
      .catch(function (error) {
        console.error('[handleDownload] fetch 错误:', error);
      });
  } else {
    sendToHost('downloadFile', [url, filename], {
      type: BRONTAVI_DOWNLOAD,
      url: url,
      filename: filename
    });
  }
}
