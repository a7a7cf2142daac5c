// The name a download is saved under, from any text a page offers. For any
// input the result is never empty, never leaves the downloads folder, is
// neither a reserved Windows device name nor a name Windows or Linux
// refuses, holds no character that hides or reorders what it shows, is no
// name Explorer acts on; and fitted to a file system's limit (Linux's
// bytes, Windows' units, Wine's both) it keeps the ending it had.
#include "core/download/download_file_name.h"
#include "support/fuzz_support.h"

#include <QDir>
#include <QStringList>

namespace {

bool isReserved(const QString &name)
{
    QString stem = name.left(name.indexOf(u'.'));
    while (stem.endsWith(u' '))
        stem.chop(1);
    static const QStringList reserved = [] {
        QStringList list{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                         QStringLiteral("NUL")};
        for (const QString &port : {QStringLiteral("COM"), QStringLiteral("LPT")}) {
            for (char16_t digit : u"0123456789\u00B9\u00B2\u00B3")
                list << port + QChar(digit);
        }
        return list;
    }();
    return reserved.contains(stem, Qt::CaseInsensitive);
}

// A cut inside a pair would leave a surrogate without its partner.
qsizetype unpairedSurrogates(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            ++count;
    }
    return count;
}

void check(const QString &name)
{
    static const QString folder = QStringLiteral("/downloads/BrontaviDownload");
    Fuzz::require(!name.isEmpty(), "never empty");
    Fuzz::require(name != QLatin1String(".") && name != QLatin1String(".."), "never the folder or its parent");
    for (QChar c : name) {
        const char16_t u = c.unicode();
        Fuzz::require(u >= 0x20 && !(u >= 0x7F && u <= 0x9F), "no control characters");
        Fuzz::require(u != 0x2028 && u != 0x2029, "no line or paragraph separators");
        Fuzz::require(!QStringView(u"/\\<>:\"|?*").contains(c), "no separators or characters Windows refuses");
    }
    for (const char32_t c : name.toUcs4())
        Fuzz::require(QChar::category(c) != QChar::Other_Format, "no format characters (bidi, zero-width)");
    for (const QString &acting : {QStringLiteral(".lnk"), QStringLiteral(".url"), QStringLiteral(".scf"),
                                  QStringLiteral(".library-ms"), QStringLiteral(".searchConnector-ms")})
        Fuzz::require(!name.endsWith(acting, Qt::CaseInsensitive), "no name Explorer acts on");
    Fuzz::require(name.compare(QLatin1String("desktop.ini"), Qt::CaseInsensitive) != 0, "no folder settings");
    Fuzz::require(!name.endsWith(u'.') && !name.endsWith(u' '), "no trailing dot or blank");
    Fuzz::require(!isReserved(name), "not a reserved device name");
    const QString path = QDir::cleanPath(folder + u'/' + name);
    Fuzz::require(path.startsWith(folder + u'/') && path.indexOf(u'/', folder.size() + 1) < 0,
                  "stays directly inside its folder");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QString &name : {QString::fromUtf8(Fuzz::bytes(data, size)), Fuzz::utf16(data, size)}) {
        const QString saved = DownloadFileName::forSaving(name, QStringLiteral("download"));
        check(saved);
        // Linux, Windows in a folder that leaves 40 units, and Wine (both).
        for (const DownloadFileName::Limit limit : {DownloadFileName::Limit{0, 255}, DownloadFileName::Limit{40, 0},
                                                    DownloadFileName::Limit{255, 255}}) {
            const QString fitted = DownloadFileName::fitted(saved, limit);
            check(fitted);
            const qsizetype dot = saved.lastIndexOf(u'.');
            const QString ending = dot > 0 && saved.size() - dot <= DownloadFileName::maxKeptEnding ? saved.mid(dot)
                                                                                                  : QString();
            // Each of these limits leaves room for a character and the
            // longest kept ending, so the name always fits.
            Fuzz::require(limit.utf8Bytes == 0 || fitted.toUtf8().size() <= limit.utf8Bytes, "fitted to its bytes");
            Fuzz::require(limit.utf16Units == 0 || fitted.size() <= limit.utf16Units, "fitted to its units");
            Fuzz::require(fitted.endsWith(ending), "the ending is kept");
            Fuzz::require(unpairedSurrogates(fitted) <= unpairedSurrogates(saved), "no surrogate pair split");
        }
        const QString cleaned = DownloadFileName::cleaned(name);
        if (!cleaned.isEmpty())
            check(cleaned);
    }
    return 0;
}
