// The escaper that puts outside text (a blob address, a file name from a
// page) into a single-quoted JavaScript literal. Property, for any text,
// lone surrogates included: the result is printable ASCII without "<", and
// the JavaScript engine evaluates "'" + result + "'" back to the very text.
#include "core/connection/page_scripts.h"
#include "support/fuzz_support.h"

#include <QCoreApplication>
#include <QJSEngine>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_js_literal";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QJSEngine engine;

    for (const QString &text : {QString::fromUtf8(Fuzz::bytes(data, size)), Fuzz::utf16(data, size)}) {
        const QString escaped = PageScripts::singleQuotedContent(text);
        for (QChar c : escaped)
            Fuzz::require(c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'<', "printable ASCII without <");
        const QJSValue value = engine.evaluate(u"'"_qs + escaped + u"'"_qs);
        Fuzz::require(!value.isError() && value.isString(), "the literal evaluates to a string");
        Fuzz::require(value.toString() == text, "and back to the original text");
    }
    return 0;
}
