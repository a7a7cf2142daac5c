#include "core/logger/log_formatter.h"

#include "core/outside_text.h"

#include <QStringEncoder>

#include <cstring>
#include <unordered_map>

namespace {

void appendPadded(std::string &out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, std::size_t(width));
}

const char *relativeSourcePath(const char *file)
{
#ifdef KESTROVA_SOURCE_DIR
    constexpr const char *root = KESTROVA_SOURCE_DIR;
    const std::size_t rootLength = std::strlen(root);
    if (std::strncmp(file, root, rootLength) == 0)
        return file + rootLength;
#endif
    return file;
}

// Frame descriptions are derived from constant strings of the call site, so
// one cache entry per call site and thread serves every later call.
struct SiteKey
{
    const char *file;
    const char *function;
    std::uint_least32_t line;
    bool operator==(const SiteKey &o) const
    {
        return file == o.file && function == o.function && line == o.line;
    }
};
struct SiteKeyHash
{
    std::size_t operator()(const SiteKey &k) const noexcept
    {
        return std::hash<const void *>()(k.file) ^ (std::hash<const void *>()(k.function) << 1) ^ k.line;
    }
};

const QByteArray &cachedFrameDescription(const std::source_location &location)
{
    thread_local std::unordered_map<SiteKey, QByteArray, SiteKeyHash> cache;
    const SiteKey key{location.file_name(), location.function_name(), location.line()};
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, LogFormatter::frameDescription(location)).first;
    return it->second;
}

void appendUtf8(std::string &out, QStringEncoder &encoder, QStringView text)
{
    const std::size_t used = out.size();
    out.resize(used + std::size_t(encoder.requiredSpace(text.size())));
    char *tail = encoder.appendToBuffer(out.data() + used, text);
    out.resize(std::size_t(tail - out.data()));
}

// `line` (without line feeds) in UTF-8, escaped as OutsideText::visible().
void appendEscapedUtf8(std::string &out, QStringEncoder &encoder, QStringView line)
{
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line.at(i).unicode();
        if (!OutsideText::isSteering(c))
            continue;
        appendUtf8(out, encoder, line.sliced(plainFrom, i - plainFrom));
        const QByteArray escape = OutsideText::escapeOf(c);
        out.append(escape.constData(), std::size_t(escape.size()));
        plainFrom = i + 1;
    }
    appendUtf8(out, encoder, line.sliced(plainFrom));
}

} // namespace

const QByteArray &LogFormatter::markOf(LogLevel level)
{
    static const QByteArray marks[] = {mark(LogLevel::debug), mark(LogLevel::info), mark(LogLevel::warning),
                                       mark(LogLevel::error)};
    return marks[int(level)];
}

QByteArray LogFormatter::mark(LogLevel level)
{
    switch (level) {
    case LogLevel::info:
        return QByteArrayLiteral("\xF0\x9F\x92\xA1");          // U+1F4A1
    case LogLevel::warning:
        return QByteArrayLiteral("\xE2\x9A\xA0\xEF\xB8\x8F");  // U+26A0 U+FE0F
    case LogLevel::error:
        return QByteArrayLiteral("\xE2\x9B\x94");              // U+26D4
    case LogLevel::debug:
        break;
    }
    return QByteArray();
}

QByteArray LogFormatter::qualifiedFunctionName(const char *signature)
{
    const QByteArray s(signature);
    // The parameter list starts at the first "(" outside template brackets;
    // the name starts after the last blank before it, again outside brackets.
    int depth = 0;
    qsizetype nameStart = 0;
    qsizetype nameEnd = s.size();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s.at(i);
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            if (depth > 0)
                --depth;
        } else if (depth == 0 && c == ' ') {
            // "operator new", "operator()" and the like keep their blank.
            if (!s.mid(nameStart, i - nameStart).endsWith("operator"))
                nameStart = i + 1;
        } else if (depth == 0 && c == '(') {
            // "operator()(...)": the first pair belongs to the name.
            if (s.mid(nameStart, i - nameStart).endsWith("operator") && s.mid(i, 2) == "()") {
                ++i;
                continue;
            }
            nameEnd = i;
            break;
        }
    }
    QByteArray name = s.mid(nameStart, nameEnd - nameStart);
    while (name.startsWith('*') || name.startsWith('&'))
        name.remove(0, 1);
    return name.isEmpty() ? s : name;
}

QByteArray LogFormatter::frameDescription(const std::source_location &location)
{
    QByteArray out = qualifiedFunctionName(location.function_name());
    out += " (";
    out += relativeSourcePath(location.file_name());
    out += ':';
    out += QByteArray::number(location.line());
    out += ')';
    return out;
}

void LogFormatter::appendTimestamp(std::string &out, const LocalTimeFields &t)
{
    appendPadded(out, t.year, 4);
    out += '-';
    appendPadded(out, t.month, 2);
    out += '-';
    appendPadded(out, t.day, 2);
    out += ' ';
    appendPadded(out, t.hour, 2);
    out += ':';
    appendPadded(out, t.minute, 2);
    out += ':';
    appendPadded(out, t.second, 2);
    out += '.';
    appendPadded(out, t.msec, 3);
}

void LogFormatter::format(std::string &out, LogLevel level, QStringView message, const LocalTimeFields &time,
                          const std::source_location &self, const std::source_location &caller)
{
    const QByteArray &levelMark = markOf(level);
    const QByteArray &selfFrame = cachedFrameDescription(self);
    const QByteArray &callerFrame = cachedFrameDescription(caller);
    thread_local QStringEncoder encoder(QStringEncoder::Utf8);

    out.clear();
    out.append("#0   ");
    out.append(selfFrame.constData(), std::size_t(selfFrame.size()));
    out.push_back('\n');
    out.append("#1   ");
    out.append(callerFrame.constData(), std::size_t(callerFrame.size()));
    out.push_back('\n');
    appendTimestamp(out, time);
    out.push_back('\n');

    qsizetype start = 0;
    for (;;) {
        const qsizetype end = message.indexOf(u'\n', start);
        const QStringView line = message.mid(start, (end < 0 ? message.size() : end) - start);
        out.append(levelMark.constData(), std::size_t(levelMark.size()));
        out.push_back(' ');
        appendEscapedUtf8(out, encoder, line);
        out.push_back('\n');
        if (end < 0)
            break;
        start = end + 1;
    }
}
