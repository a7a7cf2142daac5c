#include "core/connection/sliced_calls.h"

using namespace Qt::StringLiterals;

bool SlicedCalls::start(int id, const QString &handler, const QVariantList &args,
                        const QVariantList &longArguments, QString *error)
{
    // A call that cannot be taken is dropped like one that broke under way,
    // so that its slices and its end, which the page sends all the same,
    // are ignored quietly rather than each reported again.
    const auto refuse = [&](const QString &reason) {
        dropUnderWay(id);
        *error = reason;
        return false;
    };
    if (m_calls.contains(id))
        return refuse(u"call %1 started twice"_s.arg(id));
    if (m_calls.size() >= maxCalls)
        return refuse(u"more than %1 calls under way"_s.arg(maxCalls));
    Pending pending;
    pending.call = {handler, args};
    qsizetype announced = 0;
    for (const QVariant &entry : longArguments) {
        const QVariantList pair = entry.toList();
        bool indexOk = false;
        bool lengthOk = false;
        const int index = pair.value(0).toInt(&indexOk);
        const qsizetype length = pair.value(1).toLongLong(&lengthOk);
        if (pair.size() != 2 || !indexOk || !lengthOk || index < 0 || index >= args.size() || length <= 0
            || pending.expected.contains(index))
            return refuse(u"call %1 announces a bad argument"_s.arg(id));
        announced += length;
        if (announced > maxCharacters - m_held)
            return refuse(u"call %1 is longer than %2 characters in all"_s.arg(id).arg(maxCharacters));
        pending.expected.insert(index, length);
    }
    if (pending.expected.isEmpty())
        return refuse(u"call %1 announces no long argument"_s.arg(id));
    m_held += announced;
    m_calls.insert(id, pending);
    return true;
}

bool SlicedCalls::part(int id, int index, const QString &text, QString *error)
{
    if (m_dropped.contains(id))
        return true;
    auto it = m_calls.find(id);
    if (it == m_calls.end()) {
        *error = u"slice of an unknown call %1"_s.arg(id);
        return false;
    }
    const qsizetype expected = it->expected.value(index, -1);
    QString &held = it->texts[index];
    if (expected < 0 || held.size() + text.size() > expected) {
        dropUnderWay(id);
        *error = u"call %1: slice beyond argument %2"_s.arg(id).arg(index);
        return false;
    }
    if (held.isEmpty())
        held.reserve(expected);
    held += text;
    return true;
}

std::optional<SlicedCalls::Call> SlicedCalls::end(int id, QString *error)
{
    if (m_dropped.remove(id))
        return std::nullopt;
    auto it = m_calls.find(id);
    if (it == m_calls.end()) {
        *error = u"end of an unknown call %1"_s.arg(id);
        return std::nullopt;
    }
    for (auto expected = it->expected.cbegin(); expected != it->expected.cend(); ++expected) {
        if (it->texts.value(expected.key()).size() != expected.value()) {
            const int index = expected.key();
            drop(id);
            *error = u"call %1 ended before argument %2 was complete"_s.arg(id).arg(index);
            return std::nullopt;
        }
    }
    Call call = std::move(it->call);
    for (auto text = it->texts.begin(); text != it->texts.end(); ++text)
        call.args[text.key()] = std::move(text.value());
    drop(id);
    return call;
}

void SlicedCalls::drop(int id)
{
    const auto it = m_calls.constFind(id);
    if (it == m_calls.cend())
        return;
    for (const qsizetype length : it->expected)
        m_held -= length;
    m_calls.erase(it);
}

void SlicedCalls::dropUnderWay(int id)
{
    drop(id);
    // A page that never ends its calls cannot make this grow without bound.
    if (m_dropped.size() >= maxCalls * 8)
        m_dropped.clear();
    m_dropped.insert(id);
}

QString SlicedCalls::handlerOf(int id) const
{
    const auto it = m_calls.constFind(id);
    return it == m_calls.cend() ? QString() : it->call.handler;
}

QHash<int, qsizetype> SlicedCalls::announced(int id) const
{
    const auto it = m_calls.constFind(id);
    return it == m_calls.cend() ? QHash<int, qsizetype>() : it->expected;
}
