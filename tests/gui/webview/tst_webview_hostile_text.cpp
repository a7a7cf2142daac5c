// What a robot's page cannot turn against the user through the client's
// log and saves: console text too long or too fast, file names that lie or
// act, a link at a file's name, credentials in an address; with real Qt
// WebEngine against the simulated robot's hostile pages on loopback (run
// under Xvfb).

#include "gui/app_frame.h"
#include "gui/widgets/snack_bar.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_page_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

class TestWebViewHostileText : public WebViewPageTest
{
    Q_OBJECT

private Q_SLOTS:
    void longConsoleMessageIsCutAndTheNextFollows();
    void consoleFloodIsRateLimitedWithACount();
    void savesAndAddressesCannotBeTurnedAgainstTheUser();
    void passwordLinkSendsNoCredentials();
    void pageAskingForAPasswordShowsTheRobotsAnswer();
};

void TestWebViewHostileText::longConsoleMessageIsCutAndTheNextFollows()
{
    WebViewPage *page = openLoaded(u"/hostile/console-long"_s);
    QVERIFY(page);
    WAIT_COMPARE(logged(u"WebView Console: after the long one"_s), 1, loadWait);
    const int cut = indexOf(u"WebView Console: x"_s);
    QVERIFY(cut >= 0);
    QCOMPARE(log().at(cut).text, u"WebView Console: x"_s + QString(4095, u'a') + u"… (115906 more characters)"_s);
    QVERIFY(cut < indexOf(u"WebView Console: after the long one"_s));
}

void TestWebViewHostileText::consoleFloodIsRateLimitedWithACount()
{
    WebViewPage *page = openLoaded(u"/hostile/console-flood"_s);
    QVERIFY(page);
    evaluate(page, u"flood(10000, 10000, false)"_s);
    WAIT_COMPARE(evaluate(page, u"window.floodDone"_s).toBool(), true, loadWait);
    // Every line has reached the page's console hook by now.
    WAIT_COMPARE(evaluate(page, u"1"_s).toInt(), 1, loadWait);
    QCOMPARE(logged(u"WebView Console: flood "_s), 50);
    QCOMPARE(logged(u"WebView Console: flood 49"_s), 1);
    // The count, once the 10 seconds are over, without another line to bring it.
    WAIT_COMPARE(logged(u"WebView 控制台输出过多，未记录的行数: 9950"_s, u"warning"_s), 1, 15000);
}

// The page, as a user meets it: three saves by script, one of them
// over a link a program put into the downloads folder, then a navigation to
// an address with credentials and a token.
void TestWebViewHostileText::savesAndAddressesCannotBeTurnedAgainstTheUser()
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(u"not-a-download.txt"_s);
    {
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own file");
    }
    const QString linkPath = m_downloadsBase + u"/BrontaviDownload/target.txt"_s;
    QVERIFY(QDir().mkpath(QFileInfo(linkPath).path()));
    QVERIFY(QFile::link(outside, linkPath));

    WebViewPage *page = openLoaded(u"/hostile/saves"_s);
    QVERIFY(page);
    evaluate(page, u"saveAll()"_s);
    WAIT_COMPARE(logged(u"文件下载完成，路径: "_s), 3, loadWait);

    // The names actually written, as the log and the bars show them.
    const QString folder = m_downloadsBase + u"/BrontaviDownload/"_s;
    for (const QString &name : {u"reportfdp.exe"_s, u"target.txt"_s, u"shortcut.url.download"_s})
        QCOMPARE(logged(u"文件下载完成，路径: "_s + folder + name, u"info"_s), 1);
    QCOMPARE(savedNames(u"BrontaviDownload"_s),
             (QStringList{u"reportfdp.exe"_s, u"shortcut.url.download"_s, u"target.txt"_s}));
    QCOMPARE(saved(u"BrontaviDownload/reportfdp.exe"_s), QByteArray("not a PDF"));
    QCOMPARE(saved(u"BrontaviDownload/target.txt"_s), QByteArray("the page wrote this"));
    QVERIFY(!QFileInfo(linkPath).isSymLink());
    QFile untouched(outside);
    QVERIFY(untouched.open(QIODevice::ReadOnly));
    QCOMPARE(untouched.readAll(), QByteArray("the user's own file"));
    // The bar on screen names one of them, as written (the three saves run
    // at once and end in any order).
    const QString bar = m_frame->snackBars()->currentText();
    QVERIFY2(bar == u"File download complete: "_s + folder + u"reportfdp.exe"_s
                 || bar == u"File download complete: "_s + folder + u"target.txt"_s
                 || bar == u"File download complete: "_s + folder + u"shortcut.url.download"_s,
             qPrintable(bar));
    // The name the page gave is in the log, escaped.
    QCOMPARE(logged(u"收到 JS 下载请求: data:text/plain;base64,bm90IGEgUERG, 文件名: report\\u202efdp.exe"_s), 1);

    evaluate(page, u"goWithCredentials()"_s);
    const QString plain = address(u"/hostile/plain?access_token=[FILTERED]&x=1"_s);
    WAIT_COMPARE(logged(u"页面加载完成: "_s + plain), 1, loadWait);
    QCOMPARE(logged(u"即将加载的 URL: "_s + plain), 1);
    const QString written = writtenLog();
    QVERIFY(!written.contains(u"hunter9"_s));
    QVERIFY(!written.contains(u"zz9tok"_s));
    QVERIFY(!written.contains(u'\u202E'));
}

// A link with a download attribute to an address that asks for a password:
// the page scripts hand the address to the client ("downloadFile"), whose
// own fetch sends no credentials and says why nothing was saved.
void TestWebViewHostileText::passwordLinkSendsNoCredentials()
{
    WebViewPage *page = openLoaded(u"/hostile/saves"_s);
    QVERIFY(page);
    click(page, u"passwordLink"_s);
    WAIT_COMPARE(logged(u"下载失败: "_s), 1, loadWait);
    QCOMPARE(logged(u"下载失败，状态码: 401"_s, u"error"_s), 1);
    QCOMPARE(m_frame->snackBars()->currentText(),
             u"An error occurred during download, please try again: The robot asked for a password: downloads "
             u"never send one, so the file was not saved"_s);
    QVERIFY(savedNames(u"BrontaviDownload"_s).isEmpty());
}

KESTROVA_GUI_TEST_MAIN(TestWebViewHostileText)
// A page that asks for a password: the client sends none, and the robot's
// own answer is the loaded page (not an error the watchdog reloads into).
void TestWebViewHostileText::pageAskingForAPasswordShowsTheRobotsAnswer()
{
    WebViewPage *page = openLoaded(u"/hostile/saves"_s);
    QVERIFY(page);
    evaluate(page, u"location.href = '/hostile/password/x'"_s);
    const QString asking = address(u"/hostile/password/x"_s);
    WAIT_COMPARE(logged(u"页面加载完成: "_s + asking), 1, loadWait);
    QCOMPARE(logged(u"页面要求输入密码，客户端不发送密码: "_s + asking, u"warning"_s), 1);
    QCOMPARE(logged(u"页面返回 HTTP 错误状态: 401 Unauthorized, URL: "_s + asking, u"error"_s), 1);
    QCOMPARE(logged(u"WebView 加载错误: "_s), 0);
    QCOMPARE(evaluate(page, u"document.body.innerText.trim()"_s).toString(), u"who are you?"_s);
}

#include "tst_webview_hostile_text.moc"
