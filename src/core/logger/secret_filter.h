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
