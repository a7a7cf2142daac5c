#include "core/connection/page_scripts.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

QString resourceText(const QString &name)
{
    QFile file(u":/connection/scripts/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("page script %s is missing from the resources", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// A script with the common functions and the link interception put in,
// both for the window named `window`.
QString withHelpers(const QString &scriptName, const QString &window)
{
    QString helpers = PageScripts::downloadHelpersTemplate();
    helpers.replace(u"{{WIN}}"_s, window);
    QString interception = resourceText(u"download_link_capture.js"_s);
    interception.replace(u"{{WIN}}"_s, window);
    QString script = resourceText(scriptName);
    script.replace(u"/*{{DOWNLOAD_HELPERS}}*/"_s, helpers);
    script.replace(u"/*{{DOWNLOAD_LINK_CAPTURE}}*/"_s, interception);
    return script;
}

} // namespace

QString PageScripts::downloadHelpersTemplate()
{
    return resourceText(u"download_helpers.js"_s);
}

QString PageScripts::downloadInterceptor()
{
    static const QString script = withHelpers(u"download_interceptor.js"_s, u"window"_s);
    return script;
}

QString PageScripts::iframeInjector()
{
    static const QString script = withHelpers(u"iframe_injector.js"_s, u"win"_s);
    return script;
}

QString PageScripts::blobReaderTemplate()
{
    static const QString script = resourceText(u"blob_reader.js"_s);
    return script;
}

QString PageScripts::blobReader(const QString &blobUrl, const QString &filename)
{
    static const QString urlMark = u"{{BLOB_URL}}"_s;
    static const QString nameMark = u"{{FILENAME}}"_s;
    const QString templ = blobReaderTemplate();
    QString script;
    script.reserve(templ.size() + blobUrl.size() + filename.size() + 64);
    qsizetype from = 0;
    while (from < templ.size()) {
        const qsizetype atUrl = templ.indexOf(urlMark, from);
        const qsizetype atName = templ.indexOf(nameMark, from);
        qsizetype at = -1;
        bool isUrl = false;
        if (atUrl >= 0 && (atName < 0 || atUrl < atName)) {
            at = atUrl;
            isUrl = true;
        } else {
            at = atName;
        }
        if (at < 0) {
            script += QStringView(templ).mid(from);
            break;
        }
        script += QStringView(templ).mid(from, at - from);
        script += singleQuotedContent(isUrl ? blobUrl : filename);
        from = at + (isUrl ? urlMark.size() : nameMark.size());
    }
    return script;
}

QString PageScripts::singleQuotedContent(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'\'':
            out += u"\\'"_s;
            break;
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        default:
            if (u < 0x20 || u >= 0x7F || u == u'<')
                out += u"\\u"_s + QString::number(u, 16).rightJustified(4, u'0');
            else
                out += c;
        }
    }
    return out;
}

QString PageScripts::bridge(const QString &webChannelClient)
{
    QString script = resourceText(u"bridge.js"_s);
    script.replace(u"/*{{QWEBCHANNEL}}*/"_s, webChannelClient);
    return script;
}
