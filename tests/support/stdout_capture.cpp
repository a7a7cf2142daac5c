#include "support/stdout_capture.h"

#include <QFile>

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno
#else
#include <unistd.h>
#endif

StdoutCapture::StdoutCapture(FILE *stream)
    : m_stream(stream)
{
    m_file.open();
    std::fflush(m_stream);
    m_savedFd = dup(fileno(m_stream));
    dup2(m_file.handle(), fileno(m_stream));
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(m_stream);
    dup2(m_savedFd, fileno(m_stream));
    close(m_savedFd);
}

QByteArray StdoutCapture::text()
{
    std::fflush(m_stream);
    return shown();
}

QByteArray StdoutCapture::shown() const
{
    QFile reader(m_file.fileName());
    reader.open(QIODevice::ReadOnly);
    return reader.readAll();
}
