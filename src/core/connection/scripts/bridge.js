// The host bridge, placed into every top document at its creation, in the
// page's own script world: window.kestrovaBridge.callHandler(name, ...args)
// delivers the arguments, in order, as one list to the host handler of that
// name. Calls made before the channel to the host is ready are queued and
// sent, in order, once it is.
(function () {
  'use strict';
  if (window.kestrovaBridge) {
    return;
  }
  var queue = [];
  var host = null;

  var bridge = Object.freeze({
    callHandler: function (handlerName) {
      var args = Array.prototype.slice.call(arguments, 1);
      if (host) {
        host.call(String(handlerName), args);
      } else {
        queue.push([String(handlerName), args]);
      }
    }
  });
  Object.defineProperty(window, 'kestrovaBridge', { value: bridge, enumerable: false });

  if (typeof qt === 'undefined' || !qt.webChannelTransport) {
    return;
  }
  // Qt's channel client, kept inside this function: it defines no global.
  var QWebChannel = (function () {
    /*{{QWEBCHANNEL}}*/
    return QWebChannel;
  })();
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.kestrovaHost;
    var pending = queue;
    queue = [];
    pending.forEach(function (call) {
      host.call(call[0], call[1]);
    });
  });
})();
