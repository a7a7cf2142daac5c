#include "core/logger/secret_filter.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString filtered = u"[FILTERED]"_s;

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// The end of a quoted value whose opening quote is at `open`: the closing
// quote, or the end of the text when there is none.
qsizetype closingQuote(const QString &text, qsizetype open)
{
    const QChar quote = text.at(open);
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text.at(i) == u'\\')
            ++i;
        else if (text.at(i) == quote)
            return i;
    }
    return text.size();
}

// The end of an unquoted value that starts at `from`.
qsizetype valueEnd(const QString &text, qsizetype from, QChar separator)
{
    qsizetype i = from;
    if (separator == u'=') {
        // A query value, up to the next parameter.
        while (i < text.size() && text.at(i) != u'&')
            ++i;
        return i;
    }
    static const QString stops = u",;&}]"_s;
    while (i < text.size() && !text.at(i).isSpace() && !stops.contains(text.at(i)))
        ++i;
    return i;
}

// Values of secret-named keys: key=value, key: value, "key": "value",
// 'key':'value' and the like.
QString filterNamedValues(const QString &text)
{
    static const QRegularExpression key(uR"((["']?)[\w.-]*(?:password|passwd|secret|token)[\w.-]*\1\s*([:=])\s*)"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = key.match(text, from);
        if (!m.hasMatch())
            break;
        const qsizetype start = m.capturedEnd(0);
        const QChar separator = m.captured(2).at(0);
        qsizetype begin = start;
        qsizetype end;
        qsizetype next;
        if (start < text.size() && isQuote(text.at(start))) {
            begin = start + 1;
            end = closingQuote(text, start);
            next = std::min(end + 1, text.size());
        } else {
            end = valueEnd(text, start, separator);
            next = end;
        }
        if (end > begin) {
            out += QStringView(text).mid(copied, begin - copied);
            out += filtered;
            copied = end;
        }
        from = std::max(next, m.capturedEnd(0));
        if (from >= text.size())
            break;
    }
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

QString filterSecrets(const QString &text)
{
    // The credential of an authorization header, behind its scheme if any.
    static const QRegularExpression authorization(
        uR"((authorization["']?\s*[:=]\s*["']?(?:(?:bearer|basic|digest|negotiate|ntlm|token)\s+)?)[^\s"',;&]+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    // A bearer token wherever it appears.
    static const QRegularExpression bearer(uR"(\b(bearer)\s+[^\s"',;&]+)"_s, QRegularExpression::CaseInsensitiveOption);

    QString result = text;
    result.replace(authorization, u"\\1"_s + filtered);
    result.replace(bearer, u"\\1 "_s + filtered);
    return filterNamedValues(result);
}
