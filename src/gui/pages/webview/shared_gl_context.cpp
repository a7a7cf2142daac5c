#include "gui/pages/webview/shared_gl_context.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

// The setter of QOpenGLContext::globalShareContext(), exported by Qt GUI;
// QGuiApplication and Qt WebEngine set the shared context through it.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace SharedGlContext {

namespace {

QOpenGLContext *deferred = nullptr;  // ours, until the application goes
QThread *maker = nullptr;            // making `deferred` in the background

// The context is back on the GUI thread, made or not.
void finishMaking()
{
    if (!maker)
        return;
    maker->wait();
    delete maker;
    maker = nullptr;
}

void release()
{
    finishMaking();
    if (QOpenGLContext::globalShareContext() == deferred)
        qt_gl_set_global_share_context(nullptr);
    delete deferred;
    deferred = nullptr;
}

void configure()
{
    deferred->setScreen(QGuiApplication::primaryScreen());
    deferred->setFormat(QSurfaceFormat::defaultFormat());
}

} // namespace

void deferCreation()
{
    if (deferred || QCoreApplication::instance())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    deferred = new QOpenGLContext;
    qt_gl_set_global_share_context(deferred);
    // Before the platform integration goes, as Qt WebEngine does with the
    // context it makes itself.
    qAddPostRoutine(&release);
}

void prepare()
{
    if (!deferred || maker || deferred->isValid() || !QOpenGLContext::supportsThreadedOpenGL())
        return;
    configure();
    // Made on the worker, then handed back to the GUI thread, where the
    // engine and the web views use it (as Qt Quick makes its contexts on
    // its render thread).
    QThread *gui = QThread::currentThread();
    // The context's share group is made with it, on the worker, and goes
    // back with it: the group is deleted later (deleteLater()) when its last
    // context goes, which on the finished worker would never happen.
    maker = QThread::create([context = deferred, gui] {
        context->create();
        context->moveToThread(gui);
        if (QOpenGLContextGroup *group = context->shareGroup())
            group->moveToThread(gui);
    });
    maker->setObjectName(QStringLiteral("OpenGL context"));
    deferred->moveToThread(maker);
    maker->start();
}

void ensureCreated()
{
    if (!deferred)
        return;
    finishMaking();
    if (deferred->isValid())
        return;
    configure();
    deferred->create();
}

} // namespace SharedGlContext
