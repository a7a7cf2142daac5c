#pragma once

#include <QString>

#include <functional>

// A message bar the connection page asks for, of one kind (its look:
// `plain` is the default look without an icon). `folderFile`, when set, is a
// saved file whose folder the bar offers to show.
struct PageMessage
{
    enum class Kind { info, success, warning, error, plain };

    QString text;
    Kind kind = Kind::info;
    int durationMs = 2000;
    QString folderFile;

    friend bool operator==(const PageMessage &, const PageMessage &) = default;
};

// Shows a message bar; may be called after the page that asked is gone.
using PageNotifier = std::function<void(const PageMessage &message)>;
