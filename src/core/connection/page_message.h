#pragma once

#include <QString>

#include <functional>

// A message bar the connection page asks for. `type` is "info", "success",
// "warning", "error" or "plain" (the default look without an icon).
// `folderFile`, when set, is a saved file whose folder the bar offers to show.
struct PageMessage
{
    QString text;
    QString type;
    int durationMs = 2000;
    QString folderFile;

    friend bool operator==(const PageMessage &, const PageMessage &) = default;
};

// Shows a message bar; may be called after the page that asked is gone.
using PageNotifier = std::function<void(const PageMessage &message)>;
