// Reads a blob: address that the engine reported as a download, in the top
// window, and hands its content to the host. The two values are put in as
// the contents of single-quoted literals, escaped. Evaluates to true once it
// has started.
(function () {
  'use strict';
  var blobUrl = '{{BLOB_URL}}';
  var filename = '{{FILENAME}}';
  var bridge = window.kestrovaBridge;

  fetch(blobUrl)
    .then(function (response) {
      if (!response.ok) {
        throw new Error('fetch 失败，状态: ' + response.status);
      }
      return response.blob();
    })
    .then(function (blob) {
      var reader = new FileReader();
      reader.onload = function () {
        var result = String(reader.result);
        var content = result.substring(result.indexOf(',') + 1);
        if (bridge) {
          bridge.callHandler('blobToBase64Handler', content, blob.type, filename);
        } else {
          console.error('[Blob Download] 脚本桥不可用，无法保存文件');
        }
      };
      reader.onerror = function () {
        console.error('[Blob Download] FileReader 错误:', reader.error);
        if (bridge) {
          bridge.callHandler('blobDownloadFailed', 'FileReader 错误: ' + String(reader.error));
        }
      };
      reader.readAsDataURL(blob);
    })
    .catch(function (error) {
      console.error('[Blob Download] fetch 错误:', error);
      if (bridge) {
        var message = (error && error.message) || String(error);
        console.error('[Blob Download] 调用 blobDownloadFailed handler，错误信息: ' + message);
        bridge.callHandler('blobDownloadFailed', 'fetch 错误: ' + message);
      } else {
        console.error('[Blob Download] 脚本桥不可用，无法调用 blobDownloadFailed');
      }
    });
  return true;
})();
