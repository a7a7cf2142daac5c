// The page scripts' texts and the host's handler names, under a plain core
// application.

#include "core/connection/page_scripts.h"
#include "core/connection/script_handlers.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPageScripts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void literalEscaping_data();
    void literalEscaping();
    void blobReaderFillsOnePass();
    void scriptsHoldTheirContract();
};

void TestPageScripts::literalEscaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content");
    QTest::newRow("plain") << u"report.csv"_s << u"report.csv"_s;
    QTest::newRow("quotes") << u"it's \"x\""_s << u"it\\'s \\\"x\\\""_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"a\\\\b"_s;
    QTest::newRow("line ends") << u"a\nb\rc"_s << u"a\\nb\\rc"_s;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029c"_s << u"a\\u2028b\\u2029c"_s;
    QTest::newRow("other controls") << QString(u"a"_s + QChar(0) + QChar(0x1b)) << u"a\\u0000\\u001b"_s;
    QTest::newRow("script end") << u"</script>"_s << u"\\u003c/script>"_s;
    QTest::newRow("non-ASCII") << u"备份é"_s << u"\\u5907\\u4efd\\u00e9"_s;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << u"\\ud800"_s;
}

void TestPageScripts::literalEscaping()
{
    QFETCH(QString, text);
    QFETCH(QString, content);
    QCOMPARE(PageScripts::singleQuotedContent(text), content);
}

void TestPageScripts::blobReaderFillsOnePass()
{
    // A value holding the other placeholder keeps it as text.
    const QString script = PageScripts::blobReader(u"blob:x/{{FILENAME}}"_s, u"{{BLOB_URL}}'"_s);
    QVERIFY(script.contains(u"var blobUrl = 'blob:x/{{FILENAME}}';"_s));
    QVERIFY(script.contains(u"var filename = '{{BLOB_URL}}\\'';"_s));
    QVERIFY(PageScripts::blobReaderTemplate().contains(u"'{{BLOB_URL}}'"_s));
    QVERIFY(PageScripts::blobReaderTemplate().contains(u"'{{FILENAME}}'"_s));
}

void TestPageScripts::scriptsHoldTheirContract()
{
    const QString helpers = PageScripts::downloadHelpersTemplate();
    QVERIFY(helpers.contains(u"function sendToHost(handlerName, handlerArgs, postMessageData)"_s));
    QVERIFY(helpers.contains(u"function handleDownload(url, filename)"_s));
    QVERIFY(helpers.contains(u"{{WIN}}"_s));
    const QString interceptor = PageScripts::downloadInterceptor();
    const QString injector = PageScripts::iframeInjector();
    QVERIFY(!interceptor.contains(u"{{"_s));
    QVERIFY(!injector.contains(u"{{"_s));
    QVERIFY(interceptor.contains(u"if (window === window.top)"_s));
    QVERIFY(injector.contains(u"if (win === win.top)"_s));
    for (const QString &script : {interceptor, injector}) {
        QVERIFY(script.contains(u"var BRONTAVI_DOWNLOAD = 'BRONTAVI_DOWNLOAD';"_s));
        QVERIFY(script.contains(u"var BRONTAVI_DOWNLOAD_BASE64 = 'BRONTAVI_DOWNLOAD_BASE64';"_s));
    }
    QCOMPARE(ScriptHandlers::names(),
             (QStringList{u"consoleLog"_s, u"downloadFile"_s, u"blobToBase64Handler"_s, u"blobDownloadFailed"_s}));
    const QString bridge = PageScripts::bridge(u"var QWebChannel = function () {};"_s);
    QVERIFY(bridge.contains(u"'kestrovaBridge'"_s));
    QVERIFY(bridge.contains(u"channel.objects.kestrovaHost"_s));
}

KESTROVA_TEST_MAIN(TestPageScripts, QCoreApplication)
#include "tst_page_scripts.moc"
