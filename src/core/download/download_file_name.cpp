#include "core/download/download_file_name.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <utility>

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

// Names Explorer reads when it shows their folder, and acts on (an icon
// fetched from another computer, a folder's look and its handlers).
bool isActedOnByExplorer(const QString &name)
{
    if (name.compare(u"desktop.ini"_s, Qt::CaseInsensitive) == 0)
        return true;
    for (const QString &ending : {u".lnk"_s, u".url"_s, u".scf"_s, u".library-ms"_s, u".searchConnector-ms"_s}) {
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The characters a file name must not hold: replaced, or left out.
enum class Treatment { keep, replace, remove };

Treatment treatmentOf(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
        return Treatment::replace;
    switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
    case u'?':
    case u'*':
    case u'/':
    case u'\\':
        return Treatment::replace;
    default:
        break;
    }
    return QChar::category(c) == QChar::Other_Format ? Treatment::remove : Treatment::keep;
}

// The size of the character at `i` in the limit's unit, and how many code
// units it takes (2 for a surrogate pair).
std::pair<qsizetype, qsizetype> characterAt(QStringView text, qsizetype i, DownloadFileName::Limit::Unit unit)
{
    const char16_t c = text.at(i).unicode();
    const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode());
    if (unit == DownloadFileName::Limit::Unit::utf16Units)
        return {pair ? 2 : 1, pair ? 2 : 1};
    return {pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3, pair ? 2 : 1};
}

qsizetype sizeIn(QStringView text, DownloadFileName::Limit::Unit unit)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < text.size();) {
        const auto [bytes, units] = characterAt(text, i, unit);
        size += bytes;
        i += units;
    }
    return size;
}

// How many code units of `text` fit in `room`, whole characters only.
qsizetype fittingPrefix(QStringView text, qsizetype room, DownloadFileName::Limit::Unit unit)
{
    qsizetype size = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const auto [bytes, units] = characterAt(text, i, unit);
        if (size + bytes > room)
            break;
        size += bytes;
        i += units;
    }
    return i;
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
    QString result;
    result.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < name.size()
                          && QChar::isLowSurrogate(name.at(i + 1).unicode());
        if (pair)
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
        switch (treatmentOf(c)) {
        case Treatment::keep:
            result += name.at(i);
            if (pair)
                result += name.at(i + 1);
            break;
        case Treatment::replace:
            result += u'_';
            break;
        case Treatment::remove:
            break;
        }
        if (pair)
            ++i;
    }
    while (result.endsWith(u'.') || result.endsWith(u' '))
        result.chop(1);
    if (isReservedDeviceName(result))
        result.prepend(u'_');
    if (isActedOnByExplorer(result))
        result += harmlessEnding;
    return result;
}

QString DownloadFileName::forSaving(const QString &name, const QString &fallback)
{
    const QString result = cleaned(lastComponent(name));
    return result.isEmpty() ? fallback : result;
}

DownloadFileName::Limit DownloadFileName::limitFor(const QString &folder)
{
#ifdef Q_OS_WIN
    // MAX_PATH (260) holds the terminating zero; one more for the separator.
    constexpr qsizetype pathLimit = 259;
    const qsizetype room = pathLimit - QDir::toNativeSeparators(folder).size() - 1;
    return {Limit::Unit::utf16Units, std::min<qsizetype>(255, room)};
#else
    Q_UNUSED(folder);
    return {Limit::Unit::utf8Bytes, 255};
#endif
}

QString DownloadFileName::fitted(const QString &name, const QString &folder)
{
    return fitted(name, limitFor(folder));
}

QString DownloadFileName::fitted(const QString &name, const Limit &limit)
{
    if (sizeIn(name, limit.unit) <= limit.maximum)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool keepsEnding = dot > 0 && name.size() - dot <= maxKeptEnding;
    const QString ending = keepsEnding ? name.mid(dot) : QString();
    QString stem = keepsEnding ? name.left(dot) : name;
    const qsizetype room = limit.maximum - sizeIn(ending, limit.unit);
    // Whole characters off the end until the stem fits; at least one stays.
    stem.truncate(std::max<qsizetype>(fittingPrefix(stem, room, limit.unit), stem.at(0).isHighSurrogate() ? 2 : 1));
    // The cut must not leave what Windows drops at a name's end.
    while (stem.endsWith(u'.') || stem.endsWith(u' '))
        stem.chop(1);
    if (stem.isEmpty())
        stem = u"_"_s;
    QString result = stem + ending;
    if (isReservedDeviceName(result)) {
        result.prepend(u'_');
        if (sizeIn(result, limit.unit) > limit.maximum && stem.size() > 1)
            result.remove(stem.size(), 1);
    }
    return result;
}
