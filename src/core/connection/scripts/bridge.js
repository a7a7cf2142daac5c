// The host bridge, placed into every top document at its creation, in the
// page's own script world: window.kestrovaBridge.callHandler(name, ...args)
// delivers the arguments, in order, as one list to the host handler of that
// name. Calls made before the channel to the host is ready are queued and
// sent, in order, once it is.
//
// Each message names this document (a random name drawn here): the host
// keeps the calls of the document it last heard from and drops those of the
// one before, so that a call cut short by a reload, a navigation or a crash
// goes with its document. Arguments are texts, numbers, true/false and
// null, at most MAX_ARGUMENTS of them; a call with others is refused here,
// before anything of it is sent, and the host is told why.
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
  var MAX_ARGUMENTS = 8;
  var documentId = (function () {
    var bytes = new Uint8Array(8);
    window.crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function (b) {
      return ('0' + b.toString(16)).slice(-2);
    }).join('');
  })();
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
        host.callPart(documentId, next.id, next.index, next.text.substring(next.at, next.at + SLICE_LENGTH),
                      sliceTaken);
      } else {
        outgoing.shift();
        host[next.method].apply(host, next.params);
      }
    }
  }

  // One message to the host: a method of the host object and its parameters
  // (after the document's name).
  function deliver(method, params) {
    outgoing.push({ method: method, params: [documentId].concat(params) });
    pump();
  }

  // Why the host's handlers cannot take these arguments, or nothing.
  function refusal(args) {
    if (args.length > MAX_ARGUMENTS) {
      return 'more than ' + MAX_ARGUMENTS + ' arguments';
    }
    for (var i = 0; i < args.length; i++) {
      var type = typeof args[i];
      if (args[i] !== null && type !== 'string' && type !== 'number' && type !== 'boolean'
          && type !== 'undefined') {
        return 'argument ' + i + ' is ' + (Array.isArray(args[i]) ? 'an array'
                                           : type === 'object' ? 'an object' : 'a ' + type);
      }
    }
    return null;
  }

  function send(handlerName, args) {
    var refused = refusal(args);
    if (refused) {
      deliver('refused', [handlerName.substring(0, 64), refused]);
      return;
    }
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
    outgoing.push({ method: 'callStart', params: [documentId, id, handlerName, shell, lengths] });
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
    // Before anything else: the host drops the calls of the document before.
    outgoing.unshift({ method: 'documentReady', params: [documentId] });
    pump();
  });
})();
