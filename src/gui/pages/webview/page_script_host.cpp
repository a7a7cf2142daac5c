#include "gui/pages/webview/page_script_host.h"

#include "core/connection/page_scripts.h"
#include "core/logger/logger_manager.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

using namespace Qt::StringLiterals;

namespace {

// Handler names are short words; anything longer is not one of ours.
constexpr qsizetype maxHandlerNameLength = 64;

QString webChannelClient()
{
    QFile file(u":/qtwebchannel/qwebchannel.js"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("qwebchannel.js is missing from Qt WebChannel's resources");
    return QString::fromUtf8(file.readAll());
}

void addOnce(QWebEngineScriptCollection *scripts, const QString &name, const QString &source, bool subFrames)
{
    if (!scripts->find(name).isEmpty())
        return;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(subFrames);
    scripts->insert(script);
}

void addAll(QWebEngineScriptCollection *scripts)
{
    static const QString bridge = PageScripts::bridge(webChannelClient());
    // The bridge first, so that it exists when the interceptor runs.
    addOnce(scripts, u"kestrova-bridge"_s, bridge, false);
    addOnce(scripts, u"downloadInterceptor"_s, PageScripts::downloadInterceptor(), true);
}

} // namespace

PageScriptHost::PageScriptHost(QObject *parent)
    : QObject(parent)
{
}

PageScriptHost *PageScriptHost::attachTo(QWebEnginePage *page)
{
    auto *channel = new QWebChannel(page);
    auto *host = new PageScriptHost(channel);
    channel->registerObject(QString::fromUtf16(PageScripts::hostObjectName), host);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    return host;
}

void PageScriptHost::installScripts(QWebEngineProfile *profile)
{
    addAll(profile->scripts());
}

void PageScriptHost::installScripts(QWebEnginePage *page)
{
    addAll(&page->scripts());
}

void PageScriptHost::call(const QString &handler, const QVariantList &args)
{
    if (handler.size() > maxHandlerNameLength)
        return;
    Q_EMIT called(handler, args);
}

void PageScriptHost::callStart(int id, const QString &handler, const QVariantList &args,
                               const QVariantList &longArguments)
{
    QString error;
    if (handler.size() > maxHandlerNameLength) {
        m_slicedCalls.dropUnderWay(id);
        dropSlicedCall(u"handler name too long"_s);
    } else if (!m_slicedCalls.start(id, handler, args, longArguments, &error))
        dropSlicedCall(error);
}

bool PageScriptHost::callPart(int id, int index, const QString &text)
{
    QString error;
    if (!m_slicedCalls.part(id, index, text, &error))
        dropSlicedCall(error);
    return true;
}

void PageScriptHost::callEnd(int id)
{
    QString error;
    std::optional<SlicedCalls::Call> call = m_slicedCalls.end(id, &error);
    if (!call) {
        if (!error.isEmpty())
            dropSlicedCall(error);
        return;
    }
    Q_EMIT called(call->handler, call->args);
}

void PageScriptHost::dropSlicedCall(const QString &reason)
{
    LoggerManager().warning(u"脚本桥分片调用无效，已丢弃: "_s + reason);
}
