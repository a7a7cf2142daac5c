#include "core/download/mime_type_extension.h"
#include "support/test_main.h"

#include <QSet>

using namespace Qt::StringLiterals;

class TestMimeTypeExtension : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableShape()
    {
        const auto table = MimeTypeExtension::instance().table();
        QCOMPARE(table.size(), size_t(623));
        QSet<QString> extensions;
        QSet<QString> types;
        for (const MimeTypeRow &row : table) {
            QVERIFY2(row.extension.startsWith(u'.'), row.extension.data());
            QVERIFY2(row.meme_type.contains(u'/'), row.meme_type.data());
            QCOMPARE(QString(row.meme_type), QString(row.meme_type).toLower());
            extensions.insert(row.extension);
            types.insert(row.meme_type);
        }
        QCOMPARE(extensions.size(), 623);
        QCOMPARE(types.size(), 623);
        QCOMPARE(QString(table.front().extension), u".123"_s);
        QCOMPARE(QString(table.back().extension), u".zmm"_s);
        for (const char *absent : {".txt", ".jpg", ".bin", ".log"})
            QVERIFY2(!extensions.contains(QLatin1StringView(absent)), absent);
        for (const char *absent : {"application/gzip", "image/webp", "text/xml"})
            QVERIFY2(!types.contains(QLatin1StringView(absent)), absent);
    }

    // Rows whose type is hidden by an earlier row whose type it contains.
    void rowsHiddenByEarlierRows()
    {
        int hidden = 0;
        for (const MimeTypeRow &row : MimeTypeExtension::instance().table()) {
            if (MimeTypeExtension::instance().mimeTypeToExtension(row.meme_type) != row.extension)
                ++hidden;
        }
        QCOMPARE(hidden, 35);
    }

    void rows_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("type");
        const QList<QPair<QString, QString>> rows{
            {u".123"_s, u"application/vnd.lotus-1-2-3"_s},
            {u".a"_s, u"application/octet-stream"_s},
            {u".bmp"_s, u"image/bmp"_s},
            {u".conf"_s, u"text/plain"_s},
            {u".csv"_s, u"text/csv"_s},
            {u".doc"_s, u"application/msword"_s},
            {u".docx"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s},
            {u".gif"_s, u"image/gif"_s},
            {u".html"_s, u"text/html"_s},
            {u".jpe"_s, u"image/jpeg"_s},
            {u".json"_s, u"application/json"_s},
            {u".mp3"_s, u"audio/mpeg"_s},
            {u".mp4"_s, u"video/mp4"_s},
            {u".pdf"_s, u"application/pdf"_s},
            {u".png"_s, u"image/png"_s},
            {u".sh"_s, u"application/x-sh"_s},
            {u".svg"_s, u"image/svg+xml"_s},
            {u".swf"_s, u"application/x-shockwave-flash"_s},
            {u".tar"_s, u"application/x-tar"_s},
            {u".xla"_s, u"application/vnd.ms-excel"_s},
            {u".xlsx"_s, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s},
            {u".xml"_s, u"application/xml"_s},
            {u".zip"_s, u"application/zip"_s},
            {u".zmm"_s, u"application/vnd.handheld-entertainment+xml"_s},
            {u".n-gage,"_s, u"application/vnd.nokia.n-gage.symbian.install"_s},
            {u".sfd-hdstx,"_s, u"application/vnd.hydrostatix.sof-data"_s},
        };
        for (const auto &[extension, type] : rows)
            QTest::newRow(qPrintable(extension)) << extension << type;
    }

    void rows()
    {
        QFETCH(QString, extension);
        QFETCH(QString, type);
        const auto table = MimeTypeExtension::instance().table();
        const auto row = std::find_if(table.begin(), table.end(),
                                      [&](const MimeTypeRow &r) { return r.extension == extension; });
        QVERIFY(row != table.end());
        QCOMPARE(QString(row->meme_type), type);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("extension");
        QTest::newRow("png") << u"image/png"_s << u".png"_s;
        QTest::newRow("upper case") << u"IMAGE/PNG"_s << u".png"_s;
        QTest::newRow("jpeg") << u"image/jpeg"_s << u".jpe"_s;
        QTest::newRow("octet-stream") << u"application/octet-stream"_s << u".a"_s;
        QTest::newRow("plain with charset") << u"text/plain; charset=utf-8"_s << u".conf"_s;
        QTest::newRow("flash") << u"application/x-shockwave-flash"_s << u".sh"_s;
        QTest::newRow("xlsm") << u"application/vnd.ms-excel.sheet.macroEnabled.12"_s << u".xla"_s;
        QTest::newRow("xlam") << u"application/vnd.ms-excel.addin.macroEnabled.12"_s << u".xla"_s;
        QTest::newRow("xlsb") << u"application/vnd.ms-excel.sheet.binary.macroEnabled.12"_s << u".xla"_s;
        QTest::newRow("xltm") << u"application/vnd.ms-excel.template.macroEnabled.12"_s << u".xla"_s;
        QTest::newRow("last row") << u"application/vnd.handheld-entertainment+xml"_s << u".zmm"_s;
        QTest::newRow("webp") << u"image/webp"_s << QString();
        QTest::newRow("text/xml") << u"text/xml"_s << QString();
        QTest::newRow("gzip") << u"application/gzip"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void lookup()
    {
        QFETCH(QString, mimeType);
        QFETCH(QString, extension);
        QCOMPARE(MimeTypeExtension::instance().mimeTypeToExtension(mimeType), extension);
    }
};

KESTROVA_TEST_MAIN(TestMimeTypeExtension, QCoreApplication)
#include "tst_mime_type_extension.moc"
