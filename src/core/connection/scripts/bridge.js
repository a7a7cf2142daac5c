// The host bridge, placed into every top document at its creation, in the
// page's own script world: window.kestrovaBridge.callHandler(name, ...args)
// delivers the arguments, in order, as one list to the host handler of that
// name. Calls made before the channel to the host is ready are queued and
// sent, in order, once it is.
//
// A text argument longer than one slice (a file's Base64 content, for
// instance) goes to the host in slices, each a message of its own, and the
// host puts the call together again. The slices are cut and sent as the host
// takes them, at most SLICES_IN_FLIGHT not yet taken: the host's side
// handles one small message at a time, with its own work in between, rather
// than a run of them queued at once, and the page never holds all the slices
// at once. Messages after a sliced call wait for its slices: the host gets
// every message in the order the page made the calls.
(function () {
  'use strict';
  if (window.kestrovaBridge) {
    return;
  }
  var SLICE_LENGTH = 256 * 1024;
  var SLICES_IN_FLIGHT = 2;
  var outgoing = [];
  var slicesInFlight = 0;
  var host = null;
  var slicedCalls = 0;

  function sliceTaken() {
    slicesInFlight--;
    pump();
  }

  // Sends what waits, in order, as far as the slices in flight allow.
  function pump() {
    while (host && outgoing.length > 0) {
      var next = outgoing[0];
      if (next.slice) {
        if (slicesInFlight >= SLICES_IN_FLIGHT) {
          return;
        }
        slicesInFlight++;
        outgoing.shift();
        host.callPart(next.id, next.index, next.text.substring(next.at, next.at + SLICE_LENGTH), sliceTaken);
      } else {
        outgoing.shift();
        host[next.method].apply(host, next.params);
      }
    }
  }

  // One message to the host: a method of the host object and its parameters.
  function deliver(method, params) {
    outgoing.push({ method: method, params: params });
    pump();
  }

  function send(handlerName, args) {
    var long = [];
    for (var i = 0; i < args.length; i++) {
      if (typeof args[i] === 'string' && args[i].length > SLICE_LENGTH) {
        long.push(i);
      }
    }
    if (long.length === 0) {
      deliver('call', [handlerName, args]);
      return;
    }
    var id = ++slicedCalls;
    var shell = args.slice();
    var lengths = long.map(function (index) {
      shell[index] = '';
      return [index, args[index].length];
    });
    outgoing.push({ method: 'callStart', params: [id, handlerName, shell, lengths] });
    long.forEach(function (index) {
      var text = args[index];
      for (var at = 0; at < text.length; at += SLICE_LENGTH) {
        outgoing.push({ slice: true, id: id, index: index, text: text, at: at });
      }
    });
    deliver('callEnd', [id]);
  }

  var bridge = Object.freeze({
    callHandler: function (handlerName) {
      send(String(handlerName), Array.prototype.slice.call(arguments, 1));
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
    pump();
  });
})();
