#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Captures what the process writes to standard output while it lives.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();

    // Everything written since construction (flushes standard output first).
    QByteArray text();

private:
    QTemporaryFile m_file;
    int m_savedFd = -1;
};
