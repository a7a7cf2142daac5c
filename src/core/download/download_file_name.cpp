#include "core/download/download_file_name.h"

#include <QStringList>
#include <QTextBoundaryFinder>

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

// The size of `text` in the units `limit` counts.
struct NameSize
{
    qsizetype utf16Units = 0;
    qsizetype utf8Bytes = 0;

    static NameSize of(QStringView text)
    {
        NameSize size{text.size(), 0};
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size()
                              && QChar::isLowSurrogate(text.at(i + 1).unicode());
            // A lone surrogate cannot be written as it is: counted as the
            // three bytes of a replacement character at most.
            size.utf8Bytes += pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
            i += pair ? 1 : 0;
        }
        return size;
    }
    NameSize operator+(const NameSize &other) const
    {
        return {utf16Units + other.utf16Units, utf8Bytes + other.utf8Bytes};
    }
    bool within(const DownloadFileName::Limit &limit) const
    {
        return (limit.utf16Units <= 0 || utf16Units <= limit.utf16Units)
               && (limit.utf8Bytes <= 0 || utf8Bytes <= limit.utf8Bytes);
    }
};

// The longest start of `text` that ends between two user-visible characters
// (grapheme clusters) and, with `rest` behind it, is within `limit`; at
// least the first character.
qsizetype fittingPrefix(const QString &text, const NameSize &rest, const DownloadFileName::Limit &limit)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    NameSize size = rest;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        const NameSize longer = size + NameSize::of(QStringView(text).sliced(kept, at - kept));
        if (!longer.within(limit))
            break;
        size = longer;
        kept = at;
    }
    if (kept > 0)
        return kept;
    // Not even the first character fits whole (a letter carrying hundreds of
    // combining marks, or a folder that leaves almost no room): it is cut
    // between code points, never inside a surrogate pair; one code point
    // stays at least.
    qsizetype at = 0;
    while (at < text.size()) {
        const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        const qsizetype step = pair ? 2 : 1;
        const NameSize longer = size + NameSize::of(QStringView(text).sliced(at, step));
        if (at > 0 && !longer.within(limit))
            break;
        size = longer;
        at += step;
    }
    return at;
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

QString DownloadFileName::fitted(const QString &name, const Limit &limit)
{
    if (NameSize::of(name).within(limit))
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool keepsEnding = dot > 0 && name.size() - dot <= maxKeptEnding;
    const QString ending = keepsEnding ? name.mid(dot) : QString();
    const QString stem = keepsEnding ? name.left(dot) : name;
    // Whole characters off the end until the stem fits; one stays at least.
    // `lead` is what goes in front of the stem.
    const auto shortened = [&](const QString &lead) {
        QString kept = stem.left(fittingPrefix(stem, NameSize::of(lead) + NameSize::of(ending), limit));
        // The cut must not leave what Windows drops at a name's end.
        while (kept.endsWith(u'.') || kept.endsWith(u' '))
            kept.chop(1);
        return lead + (kept.isEmpty() ? u"_"_s : kept) + ending;
    };
    const QString result = shortened(QString());
    return isReservedDeviceName(result) ? shortened(u"_"_s) : result;
}
