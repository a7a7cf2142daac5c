#pragma once

#include <QString>

// Hides secrets in a text before it is logged: every value whose name
// contains "password", "passwd", "secret" or "token" (in any case), and the
// credentials of authorization headers and bearer tokens, become "[FILTERED]".
//
//     user=op&Password=hunter2&x=1          -> user=op&Password=[FILTERED]&x=1
//     {"token": "abc", 'secret':'d'}        -> {"token": "[FILTERED]", 'secret':'[FILTERED]'}
//     Authorization: Bearer eyJhbGciOi...   -> Authorization: Bearer [FILTERED]
//
// A value after "=" runs to the next "&" (or the end of the text); a quoted
// value to its closing quote; any other value after ":" to the next blank,
// ",", ";", "&", "}" or "]". An empty value is left as it is. The rest of
// the text is unchanged. Errs on the side of hiding: "Invalid token: expired"
// loses "expired".
QString filterSecrets(const QString &text);

// An address (of a navigation, a download, a page) as a log line shows it:
// without the user name and password of its authority
// ("http://op:pw@10.0.0.3/" -> "http://10.0.0.3/"), with the values of
// secret parameters in its query and fragment replaced by "[FILTERED]"
// (those filterSecrets() knows, and the parameters named sig, signature,
// auth, key, apikey, api_key, api-key, jwt, sid, session, sessionid,
// session_id, credential or credentials, in any case), and cut to
// maxLoggedAddressLength characters (a data: address holds the whole file)
// with the cut's note behind it (OutsideText::cut). Every log line that
// carries an address writes it through here.
QString filterAddress(QStringView address);

constexpr qsizetype maxLoggedAddressLength = 2048;
