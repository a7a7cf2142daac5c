#pragma once

#include <QHttpServerResponse>
#include <QString>

// An HTML page of the simulated robot's interface: `title` (escaped) and
// `body` (markup, as it is), in UTF-8.
QHttpServerResponse htmlPage(const QString &title, const QString &body);
