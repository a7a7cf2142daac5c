#include "core/download/download_exception.h"

using namespace Qt::StringLiterals;

DownloadException::DownloadException(int code, const QString &message)
    : code(code), message(message), m_what(toString().toUtf8())
{
}

QString DownloadException::toString() const
{
    return u"DownloadException(code: "_s + QString::number(code) + u", message: "_s + message + u')';
}

const char *DownloadException::what() const noexcept
{
    return m_what.constData();
}

void DownloadException::raise() const
{
    throw *this;
}

DownloadException *DownloadException::clone() const
{
    return new DownloadException(*this);
}
