#pragma once

#include <QString>

#include <mutex>

// Reports a lasting failure once on standard error, not at every retry.
//
//     static FailureReport report;
//     if (!open(path))
//         report.failed(u"cannot open the log file "_s + path + u": "_s + reason);
//     else if (report.recovered())
//         ... say that it works again ...
//
// failed() prints "kestrova: <text>" unless the same text was printed since
// the last recovered(); a different text (another path or reason) is printed
// too. Thread-safe.
class FailureReport
{
public:
    void failed(const QString &text);
    // True when a failure was reported since the last call; clears it.
    bool recovered();
    bool isFailing();

private:
    std::mutex m_mutex;
    QString m_reported;
    bool m_failing = false;
};
