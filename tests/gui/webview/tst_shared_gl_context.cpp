// The OpenGL context the web pages share, made when a robot page is wanted
// instead of at start (as the program does: SharedGlContext::deferCreation()
// before the application object), with real Qt WebEngine under Xvfb: nothing
// of the system's OpenGL is loaded while the robot list is all there is, and
// the first page gets the engine's OpenGL as ever: the engine reports its GL
// type (not "disabled", as it does when it finds no shared context) and the
// web view's scene graph draws with a context that shares with it. Both
// ways: made by the first page itself, and made in the background before it
// (SharedGlContext::prepare(), as the program does while the user
// confirms), the latter in a second process of this test.

#include "gui/pages/webview/shared_gl_context.h"
#include "gui/pages/webview/webview_page.h"
#include "support/test_http_server.h"
#include "support/test_main.h"
#include "support/webview_harness.h"

#include <QApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QProcess>
#include <QThread>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineView>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The mapped files of this process that are an OpenGL implementation: the
// vendor libraries behind the GL dispatch (libGLX_*, libEGL_*), Mesa's DRI
// drivers and the LLVM they bring. Linux only; empty elsewhere.
QStringList openGlImplementationsMapped()
{
    QStringList found;
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
        const QString name = path.section(u'/', -1);
        if (line.indexOf('/') >= 0
            && (name.startsWith(u"libGLX_"_s) || name.startsWith(u"libEGL_"_s) || name.endsWith(u"_dri.so"_s)
                || name.startsWith(u"libLLVM"_s))
            && !found.contains(path))
            found.append(path);
    }
    return found;
}

// What Qt WebEngine says about its OpenGL when it starts (the category
// "qt.webenginecontext").
std::mutex engineReportMutex;
QString engineReport;
QtMessageHandler previousHandler = nullptr;

void recordEngineReport(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool engine = context.category && qstrcmp(context.category, "qt.webenginecontext") == 0;
    if (engine || message.contains(u"WebEngineContext"_s)) {
        std::lock_guard lock(engineReportMutex);
        engineReport += message + u'\n';
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// The OpenGL context the scene graph of `view` draws with, once it has drawn.
QOpenGLContext *sceneGraphContext(QWebEngineView *view)
{
    auto *quick = qobject_cast<QQuickWidget *>(view->focusProxy());
    if (!quick || !quick->quickWindow() || !quick->quickWindow()->rendererInterface())
        return nullptr;
    return static_cast<QOpenGLContext *>(quick->quickWindow()->rendererInterface()->getResource(
        quick->quickWindow(), QSGRendererInterface::OpenGLContextResource));
}

} // namespace

class TestSharedGlContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingOfOpenGlAtStart();
    void theFirstRobotPageMakesItForTheEngine();
    void madeInTheBackgroundBeforeThePage();
    void madeInTheBackgroundBeforeThePageChild();

private:
    // Opens a robot page and checks that its engine and view use the
    // shared context `shared`.
    void checkTheFirstRobotPage(QOpenGLContext *shared);
};

namespace {
const char backgroundChildVariable[] = "KESTROVA_GL_TEST_BACKGROUND";
}

void TestSharedGlContext::nothingOfOpenGlAtStart()
{
    if (qEnvironmentVariableIsSet(backgroundChildVariable))
        QSKIP("the first process only");
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    QVERIFY(shared);
    QVERIFY(!shared->isValid());
#ifdef Q_OS_LINUX
    QCOMPARE(openGlImplementationsMapped(), QStringList());
#endif
    // Making it again before it is needed changes nothing.
    SharedGlContext::deferCreation();
    QCOMPARE(QOpenGLContext::globalShareContext(), shared);
}

void TestSharedGlContext::theFirstRobotPageMakesItForTheEngine()
{
    if (qEnvironmentVariableIsSet(backgroundChildVariable))
        QSKIP("the first process only");
    checkTheFirstRobotPage(QOpenGLContext::globalShareContext());
}

void TestSharedGlContext::madeInTheBackgroundBeforeThePage()
{
    if (qEnvironmentVariableIsSet(backgroundChildVariable))
        QSKIP("the first process only");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(backgroundChildVariable), u"1"_s);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"madeInTheBackgroundBeforeThePageChild"_s});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TestSharedGlContext::madeInTheBackgroundBeforeThePageChild()"),
             output.constData());
}

void TestSharedGlContext::madeInTheBackgroundBeforeThePageChild()
{
    if (!qEnvironmentVariableIsSet(backgroundChildVariable))
        QSKIP("run by madeInTheBackgroundBeforeThePage in a second process");
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    QVERIFY(shared && !shared->isValid());
    SharedGlContext::prepare();
    // The GUI thread goes on meanwhile; the page takes the context once it
    // is made, back on the GUI thread.
    QTRY_VERIFY_WITH_TIMEOUT(shared->thread() == QThread::currentThread() && shared->isValid(), 30000);
    SharedGlContext::prepare();  // once only
    QCOMPARE(QOpenGLContext::globalShareContext(), shared);
    checkTheFirstRobotPage(shared);
}

void TestSharedGlContext::checkTheFirstRobotPage(QOpenGLContext *shared)
{
    TestHttpServer robot;
    QVERIFY(robot.listen());
    TestHttpServer::Response page(200, "<html><body>robot</body></html>");
    page.headers = {{"Content-Type", "text/html"}};
    robot.setResponse(u"/?lang=en"_s, page);

    previousHandler = qInstallMessageHandler(&recordEngineReport);
    WebViewHarness view;
    QVERIFY(view.show(QSize(800, 600)));
    WebViewPage *connection =
        view.openLoaded(new WebViewPage(u"http://127.0.0.1:%1/?lang=en"_s.arg(robot.port()), u"7.6.0"_s), 30000);
    QVERIFY(connection);
    // The same object, made now; the engine took it as its shared context.
    QCOMPARE(QOpenGLContext::globalShareContext(), shared);
    QVERIFY(shared->isValid());
    QString report;
    {
        std::lock_guard lock(engineReportMutex);
        report = engineReport;
    }
    qInstallMessageHandler(previousHandler);
    QVERIFY2(report.contains(u"GL Type: "_s) && !report.contains(u"GL Type: disabled"_s)
                 && !report.contains(u"OpenGL context creation failed"_s),
             qPrintable(report));
    QOpenGLContext *drawing = nullptr;
    QTRY_VERIFY((drawing = sceneGraphContext(connection->webView())));
    QVERIFY(QOpenGLContext::areSharing(drawing, shared));
    view.reset();
}

int main(int argc, char *argv[])
{
    TestSupport::setUpTemporaryHome();
    int result = 0;
    {
        // As the program starts.
        SharedGlContext::deferCreation();
        QApplication app(argc, argv);
        TestSharedGlContext test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    TestSupport::tearDownTemporaryHome();
    return result;
}

#include "tst_shared_gl_context.moc"
