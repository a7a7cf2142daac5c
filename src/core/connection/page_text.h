#pragma once

#include <QString>

// Text that came from a robot's page (an alert's message, a file name, an
// error a script reported), cut to a bound before it is shown: at most
// `bound` characters of it, then "… (N more characters)" when there were
// more, as OutsideText::cut() cuts what is logged. Never splits a surrogate
// pair.
namespace PageText {

// Bounds of what is shown.
inline constexpr qsizetype maxDialogText = 4000;  // a page dialog's message or default value
inline constexpr qsizetype maxShortText = 300;    // an origin, a file name, a reason in a message bar

QString cut(const QString &text, qsizetype bound);

} // namespace PageText
