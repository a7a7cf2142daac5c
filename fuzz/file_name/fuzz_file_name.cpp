// The name a download is saved under, from any text a page offers. For any
// input the result is never empty, never leaves the downloads folder, and
// is neither a reserved Windows device name nor a name Windows or Linux
// refuses.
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

void check(const QString &name)
{
    static const QString folder = QStringLiteral("/downloads/BrontaviDownload");
    Fuzz::require(!name.isEmpty(), "never empty");
    Fuzz::require(name != QLatin1String(".") && name != QLatin1String(".."), "never the folder or its parent");
    for (QChar c : name) {
        const char16_t u = c.unicode();
        Fuzz::require(u >= 0x20 && u != 0x7F, "no control characters");
        Fuzz::require(!QStringView(u"/\\<>:\"|?*").contains(c), "no separators or characters Windows refuses");
    }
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
        check(DownloadFileName::forSaving(name, QStringLiteral("download")));
        const QString cleaned = DownloadFileName::cleaned(name);
        if (!cleaned.isEmpty())
            check(cleaned);
    }
    return 0;
}
