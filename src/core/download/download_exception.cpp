#include "core/download/download_exception.h"

using namespace Qt::StringLiterals;

DownloadException::DownloadException(int code, const QString &message, const DownloadFailure &failure)
    : code(code), message(message), failure(failure), m_what(toString().toUtf8())
{
}

DownloadException::DownloadException(int code, const QString &message)
    : DownloadException(code, message, DownloadFailure(DownloadFailure::Reason::other, message))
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
