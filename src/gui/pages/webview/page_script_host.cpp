#include "gui/pages/webview/page_script_host.h"

#include "core/connection/page_scripts.h"
#include "core/connection/page_text.h"
#include "core/connection/script_handlers.h"
#include "core/logger/logger_manager.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

using namespace Qt::StringLiterals;

namespace {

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
    , m_refusals(u"脚本桥调用被拒绝过多，未记录: "_s)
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

bool PageScriptHost::fromCurrentDocument(const QString &document)
{
    if (document == m_document)
        return true;
    if (document.isEmpty() || document.size() > maxDocumentNameLength || m_pastDocuments.contains(document))
        return false;
    // Another document speaks: the one before is gone.
    dropCallsOfDocument();
    if (!m_document.isEmpty()) {
        m_pastDocuments.append(m_document);
        if (m_pastDocuments.size() > rememberedDocuments)
            m_pastDocuments.removeFirst();
    }
    m_document = document;
    return true;
}

void PageScriptHost::dropCallsOfDocument()
{
    const int calls = m_slicedCalls.callsUnderWay();
    if (calls > 0) {
        LoggerManager().info(u"页面文档已离开，丢弃其未完成的脚本桥分片调用: "_s + QString::number(calls) + u" ("_s
                             + QString::number(m_slicedCalls.charactersHeld()) + u" 个字符)"_s);
    }
    m_slicedCalls = SlicedCalls();
}

void PageScriptHost::documentGone()
{
    dropCallsOfDocument();
    if (!m_document.isEmpty()) {
        m_pastDocuments.append(m_document);
        if (m_pastDocuments.size() > rememberedDocuments)
            m_pastDocuments.removeFirst();
    }
    m_document.clear();
}

void PageScriptHost::documentReady(const QString &document)
{
    fromCurrentDocument(document);
}

void PageScriptHost::call(const QString &document, const QString &handler, const QVariantList &args)
{
    if (!fromCurrentDocument(document))
        return;
    if (const std::optional<QString> reason = ScriptHandlers::refusal(handler, args)) {
        refuse(handler, *reason);
        return;
    }
    Q_EMIT called(handler, args);
}

void PageScriptHost::callStart(const QString &document, int id, const QString &handler, const QVariantList &args,
                               const QVariantList &longArguments)
{
    if (!fromCurrentDocument(document))
        return;
    QString error;
    if (!m_slicedCalls.start(id, handler, args, longArguments, &error)) {
        dropSlicedCall(handler, error);
        return;
    }
    // Taken as announced; refused here when its handler would not take it.
    if (const std::optional<QString> reason = ScriptHandlers::refusal(handler, args, m_slicedCalls.announced(id))) {
        m_slicedCalls.dropUnderWay(id);
        refuse(handler, *reason);
    }
}

bool PageScriptHost::callPart(const QString &document, int id, int index, const QString &text)
{
    if (!fromCurrentDocument(document))
        return true;
    const QString handler = m_slicedCalls.handlerOf(id);
    QString error;
    if (!m_slicedCalls.part(id, index, text, &error))
        dropSlicedCall(handler, error);
    return true;
}

void PageScriptHost::callEnd(const QString &document, int id)
{
    if (!fromCurrentDocument(document))
        return;
    const QString handler = m_slicedCalls.handlerOf(id);
    QString error;
    std::optional<SlicedCalls::Call> call = m_slicedCalls.end(id, &error);
    if (!call) {
        if (!error.isEmpty())
            dropSlicedCall(handler, error);
        return;
    }
    Q_EMIT called(call->handler, call->args);
}

void PageScriptHost::refused(const QString &document, const QString &handler, const QString &reason)
{
    if (!fromCurrentDocument(document))
        return;
    refuse(handler, u"refused in the page: "_s + reason);
}

void PageScriptHost::dropSlicedCall(const QString &handler, const QString &reason)
{
    LoggerManager().warning(u"脚本桥分片调用无效，已丢弃: "_s + reason);
    if (!handler.isEmpty())
        Q_EMIT callLost(handler);
}

void PageScriptHost::refuse(const QString &handler, const QString &reason)
{
    const QString name = PageText::cut(handler, ScriptHandlers::maxHandlerNameLength);
    m_refusals.warn(u"脚本桥调用的参数不符合处理函数，已拒绝: "_s + name + u": "_s + PageText::cut(reason, PageText::maxShortText));
}
