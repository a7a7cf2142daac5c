#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The seven-day retention of the daily log files.
namespace LogRetention {

// Parses a file-name stem as an ISO 8601 calendar date, basic ("20240506")
// or extended ("2024-05-06"), optionally followed by a time of day ("T" or a
// blank, then hh, hh:mm, hh:mm:ss with an optional fraction) and a zone ("Z"
// or +hh, +hh:mm, +hhmm). Without a zone the value is local time. Gives
// nothing for anything else, including impossible dates such as 20241340.
std::optional<QDateTime> getDateTime(const QString &text);

// Deletes the entries of `directory` whose name, without ".log", is a date
// more than seven whole days before `now`; prints one line per dated entry
// through `print`. Entries that are not dated are left alone. A directory
// that cannot be listed and a file that cannot be deleted are told through
// `report`, with the path and the reason; the sweep goes on with the rest.
void sweep(const QString &directory, const QDateTime &now, const std::function<void(const QString &)> &print,
           const std::function<void(const QString &)> &report);

} // namespace LogRetention
