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

StdoutCapture::StdoutCapture()
{
    m_file.open();
    std::fflush(stdout);
    m_savedFd = dup(fileno(stdout));
    dup2(m_file.handle(), fileno(stdout));
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(stdout);
    dup2(m_savedFd, fileno(stdout));
    close(m_savedFd);
}

QByteArray StdoutCapture::text()
{
    std::fflush(stdout);
    QFile reader(m_file.fileName());
    reader.open(QIODevice::ReadOnly);
    return reader.readAll();
}
