#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text that came from outside the program (a robot's page, a discovery
// reply, a stored file) cut to a bound before it is logged or shown, so that
// no sender decides how much the log, a message bar or a table cell holds.
// A cut never splits a surrogate pair. Pure functions; thread-safe; a cut
// costs the bound, not the length of the text.
//
//     OutsideText::cut(u"abcdef", 4)    -> "abcd… (2 more characters)"
//     OutsideText::elide(u"abcdef", 4)  -> "abcd…"
//     OutsideText::cut(u"abc", 4)       -> "abc"
//
// A text that is filtered or escaped after the cut (secrets in a log line)
// is cut with keptLength(), the kept part treated, and leftOutNote() added,
// so that the treatment never swallows the note.
namespace OutsideText {

// At most `maxLength` characters (UTF-16 code units) of `text`; when some
// were left out, "… (N more characters)" follows, N counting them.
QString cut(QStringView text, qsizetype maxLength);

// The same with a plain "…" after the part kept: for a table cell or a
// label, where the count would only crowd the text.
QString elide(QStringView text, qsizetype maxLength);

// How many characters of `text` a cut to `maxLength` keeps.
qsizetype keptLength(QStringView text, qsizetype maxLength);

// What cut() adds after the part kept when `leftOut` characters were left
// out: "… (N more characters)"; nothing when `leftOut` is 0.
QString leftOutNote(qsizetype leftOut);

// Whether `c` can steer whoever shows the text rather than be seen in it:
// the control characters but the line feed (C0, DEL and C1), the line and
// paragraph separators, and the bidirectional controls (embeddings,
// overrides, isolates, marks).
constexpr bool isSteering(char16_t c)
{
    return c < 0x20 ? c != u'\n'
                    : (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
                          || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// How visible() writes a steering character: "\r", "\t", "\x1b" (two hex
// digits up to U+00FF), "\u202e".
QByteArray escapeOf(char16_t c);

// `text` with every steering character written as its escape, so that it
// shows what it holds: "Evil\u001b[2J\rR1" shows as "Evil\x1b[2J\rR1",
// "report\u202Efdp.exe" as "report\u202efdp.exe". Everything else stays,
// the backslash and the line feed included.
QString visible(QStringView text);

} // namespace OutsideText
