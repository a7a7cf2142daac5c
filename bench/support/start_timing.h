#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// When the program's screens are first painted, and what the process holds
// then (Linux: /proc).
namespace Bench {

// Milliseconds since this process started (the kernel counts in clock ticks).
double msecsSinceProcessStart();
// The process's resident memory (VmRSS), in MB (MiB), or -1.
double residentMegabytes();

// Runs `then` once, right after `widget` has been painted for the first time.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *widget, std::function<void()> then);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_then;
};

} // namespace Bench
