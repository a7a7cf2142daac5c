#pragma once

class QHttpServer;

// Pages of a robot's web interface that misuse what the client does with
// their text, their file names and their addresses, as a faulty or hostile
// interface could:
//
//   /hostile/console-long    console.error() of 'x', 120,000 'a' and '=' (a
//                            run a pattern with nested repetition reads in
//                            quadratic time), then console.warn('after the
//                            long one')
//   /hostile/console-flood   window.flood(lines, perSecond, longFirst):
//                            console.error('flood <n>') `lines` times, at
//                            `perSecond` lines a second in batches every
//                            10 ms, after one message of 1 MiB when
//                            `longFirst`; window.floodDone turns true at
//                            the end. With "?lines=N&rate=R&long=1" it
//                            starts on load.
//   /hostile/saves           (a button for each, for a user's click)
//                            window.saveAll(): saves three files by script
//                            through the client's bridge, as data: addresses
//                            ("report\u202Efdp.exe", "target.txt",
//                            "shortcut.url"); window.goWithCredentials():
//                            navigates to /hostile/plain with a user name,
//                            a password and a token in the address
//   /hostile/plain           a plain page
//   /hostile/password/<name> 401 with a Basic challenge; its link with a
//                            download attribute is on /hostile/saves
//                            (#passwordLink)
namespace HostileTextPages {

void addRoutes(QHttpServer &server);

} // namespace HostileTextPages
