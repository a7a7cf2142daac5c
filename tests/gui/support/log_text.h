#pragma once

#include <QString>

// Everything the log manager has written so far (all daily files of the log
// directory, oldest first), after waiting for pending entries.
QString writtenLog();
