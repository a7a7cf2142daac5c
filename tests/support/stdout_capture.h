#pragma once

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>

// Captures what the process writes to standard output (or to another
// standard stream, e.g. stderr) while it lives.
class StdoutCapture
{
public:
    explicit StdoutCapture(FILE *stream = stdout);
    ~StdoutCapture();

    // Everything written since construction (flushes the stream first).
    QByteArray text();
    // What has reached the capture so far, without flushing the stream: what
    // a console would show at this moment.
    QByteArray shown() const;

private:
    FILE *m_stream;
    QTemporaryFile m_file;
    int m_savedFd = -1;
};
