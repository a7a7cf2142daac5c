#include "core/download/download_file_name.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

bool isReservedDeviceName(const QString &name)
{
    // Windows reads the part before the first dot, trailing blanks ignored.
    QString stem = name.left(name.indexOf(u'.'));
    while (stem.endsWith(u' '))
        stem.chop(1);
    static const QStringList fixed{u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s};
    if (fixed.contains(stem, Qt::CaseInsensitive))
        return true;
    if (stem.size() != 4)
        return false;
    const QString prefix = stem.left(3);
    const QChar digit = stem.at(3);
    const bool port = prefix.compare(u"COM"_s, Qt::CaseInsensitive) == 0
                      || prefix.compare(u"LPT"_s, Qt::CaseInsensitive) == 0;
    // Digits 0-9 and the superscripts 1, 2 and 3.
    return port && ((digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2'
                    || digit == u'\u00B3');
}

} // namespace

QString DownloadFileName::lastComponent(const QString &name)
{
    const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString last = name.mid(cut + 1);
    if (last.size() >= 2 && last.at(1) == u':' && last.at(0).isLetter() && last.at(0).unicode() < 0x80)
        last.remove(0, 2);
    return last;
}

QString DownloadFileName::cleaned(const QString &name)
{
    QString result = name;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'|'
            || u == u'?' || u == u'*' || u == u'/' || u == u'\\')
            c = u'_';
    }
    while (result.endsWith(u'.') || result.endsWith(u' '))
        result.chop(1);
    if (isReservedDeviceName(result))
        result.prepend(u'_');
    return result;
}

QString DownloadFileName::forSaving(const QString &name, const QString &fallback)
{
    const QString result = cleaned(lastComponent(name));
    return result.isEmpty() ? fallback : result;
}
