#include "core/device/version.h"

#include <algorithm>

using namespace Qt::StringLiterals;

Version::Version(QStringList parts)
    : m_parts(std::move(parts))
{
}

Version Version::parse(const QString &text)
{
    // QString::split keeps empty parts, so "" gives [""] and "7..5" gives
    // ["7", "", "5"].
    return Version(text.split(u'.'));
}

QString Version::toString() const
{
    return m_parts.join(u'.');
}

qint64 Version::numberOf(const QString &part)
{
    bool ok = false;
    const qint64 number = part.toLongLong(&ok, 10);
    return ok ? number : 0;
}

bool operator<(const Version &a, const Version &b)
{
    const qsizetype common = std::min(a.m_parts.size(), b.m_parts.size());
    for (qsizetype i = 0; i < common; ++i) {
        const qint64 left = Version::numberOf(a.m_parts.at(i));
        const qint64 right = Version::numberOf(b.m_parts.at(i));
        if (left != right)
            return left < right;
    }
    return a.m_parts.size() < b.m_parts.size();
}
