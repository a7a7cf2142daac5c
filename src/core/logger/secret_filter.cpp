#include "core/logger/secret_filter.h"

#include "core/outside_text.h"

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

// A character of a key's name: an ASCII letter or digit, "_", "." or "-".
bool isNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
           || u == u'.' || u == u'-';
}

// A blank between a key, its separator and its value (ASCII white space).
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// Whether a name holds one of the words that mark a secret, in any case.
bool isSecretName(QStringView name)
{
    for (const QStringView word : {u"password", u"passwd", u"secret", u"token"}) {
        if (name.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

qsizetype skipSpaces(const QString &text, qsizetype i)
{
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return i;
}

// Where the value of the name text[begin, end) starts, when the name is
// followed by its separator: `name` then blanks, ":" or "=", blanks; or, for
// a name opened by a quote at begin - 1 (not before `from`), the same quote
// closing it before the blanks. -1 when no separator follows. `separator`
// receives ":" or "=".
qsizetype valueStart(const QString &text, qsizetype from, qsizetype begin, qsizetype end, QChar *separator)
{
    const auto after = [&](qsizetype i) -> qsizetype {
        i = skipSpaces(text, i);
        if (i >= text.size() || (text.at(i) != u':' && text.at(i) != u'='))
            return -1;
        *separator = text.at(i);
        return skipSpaces(text, i + 1);
    };
    if (begin > from && isQuote(text.at(begin - 1)) && end < text.size() && text.at(end) == text.at(begin - 1)) {
        const qsizetype start = after(end + 1);
        if (start >= 0)
            return start;
    }
    return after(end);
}

// Values of secret-named keys: key=value, key: value, "key": "value",
// 'key':'value' and the like. One pass: each run of name characters is read
// once, whatever its length, so the time grows with the text's length only.
QString filterNamedValues(const QString &text)
{
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isNameCharacter(text.at(i))) {
            ++i;
            continue;
        }
        const qsizetype nameBegin = i;
        while (i < text.size() && isNameCharacter(text.at(i)))
            ++i;
        const qsizetype nameEnd = i;
        QChar separator;
        const qsizetype start = isSecretName(QStringView(text).sliced(nameBegin, nameEnd - nameBegin))
                                    ? valueStart(text, from, nameBegin, nameEnd, &separator)
                                    : -1;
        if (start < 0)
            continue;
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
        from = i = std::max(next, start);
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

namespace {

// Parameter names that hold a secret in addresses, besides those
// filterSecrets() knows by the words in them.
bool isSecretParameter(QStringView name)
{
    for (const QStringView secret :
         {u"sig", u"signature", u"auth", u"key", u"apikey", u"api_key", u"api-key", u"jwt", u"sid", u"session",
          u"sessionid", u"session_id", u"credential", u"credentials"}) {
        if (name.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// `address` without the user information of its authority.
QString withoutUserInfo(QStringView address)
{
    // "scheme://" near the start; "blob:http://..." has its inner one.
    const qsizetype slashes = address.left(64).indexOf(u"://");
    if (slashes < 0)
        return address.toString();
    const qsizetype authority = slashes + 3;
    qsizetype authorityEnd = authority;
    while (authorityEnd < address.size() && address.at(authorityEnd) != u'/' && address.at(authorityEnd) != u'?'
           && address.at(authorityEnd) != u'#' && address.at(authorityEnd) != u'\\')
        ++authorityEnd;
    const qsizetype at = address.sliced(authority, authorityEnd - authority).lastIndexOf(u'@');
    if (at < 0)
        return address.toString();
    return address.first(authority).toString() + address.sliced(authority + at + 1).toString();
}

// The values of secret parameters of the query and fragment replaced.
QString withoutSecretParameters(const QString &address)
{
    const qsizetype query = address.indexOf(u'?');
    const qsizetype fragment = address.indexOf(u'#');
    const qsizetype from = query < 0 ? fragment : fragment < 0 ? query : std::min(query, fragment);
    if (from < 0)
        return address;
    QString out = address.left(from + 1);
    qsizetype i = from + 1;
    while (i <= address.size()) {
        qsizetype end = i;
        while (end < address.size() && address.at(end) != u'&' && address.at(end) != u';' && address.at(end) != u'#')
            ++end;
        const QStringView parameter = QStringView(address).sliced(i, end - i);
        const qsizetype equals = parameter.indexOf(u'=');
        if (equals > 0 && equals + 1 < parameter.size() && isSecretParameter(parameter.first(equals))) {
            out += parameter.first(equals + 1);
            out += filtered;
        } else {
            out += parameter;
        }
        if (end < address.size())
            out += address.at(end);
        i = end + 1;
    }
    return out;
}

} // namespace

QString filterAddress(QStringView address)
{
    // The user information goes first, whatever its length; the secrets of
    // the part kept are filtered before the cut's note is added.
    const QString plain = withoutUserInfo(address);
    const qsizetype kept = OutsideText::keptLength(plain, maxLoggedAddressLength);
    return filterSecrets(withoutSecretParameters(plain.first(kept))) + OutsideText::leftOutNote(plain.size() - kept);
}
