#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <optional>

// Calls of the page bridge whose long text arguments come in slices, put
// together again. The bridge sends a call with an argument longer than a
// slice as: start (the handler, the arguments with the long ones left
// empty, and each long argument's index and length), then that call's
// slices, each long argument's in order, then end. Each message is small,
// so none of them holds the GUI thread for long, and only the finished
// call holds the text, once.
//
// A page's input is not trusted: at most `maxCalls` calls may be under way
// and `maxCharacters` characters held in all (what the longest script
// string holds); a call whose messages do not fit what its start announced
// (unknown call or argument, a slice beyond the announced length, an end
// before the last slice), or that cannot be taken at its start, is dropped,
// with the reason; its later messages are ignored without one. Not
// thread-safe.
class SlicedCalls
{
public:
    static constexpr int maxCalls = 8;
    static constexpr qsizetype maxCharacters = qsizetype(1) << 29;

    struct Call
    {
        QString handler;
        QVariantList args;
    };

    // `longArguments`: [index, length] pairs. False, with `error`, when the
    // call cannot be taken.
    bool start(int id, const QString &handler, const QVariantList &args, const QVariantList &longArguments,
               QString *error);
    // False, with `error`, when the slice drops its call.
    bool part(int id, int index, const QString &text, QString *error);
    // The finished call; nothing when it is not complete (with `error`,
    // unless the call had been dropped before).
    std::optional<Call> end(int id, QString *error);

    // Drops call `id`, taken or not (the caller refused it for a rule of its
    // own): its later messages are ignored without a reason.
    void dropUnderWay(int id);

    // A call under way: its handler, and its long arguments' announced
    // lengths by index (empty when there is no such call).
    QString handlerOf(int id) const;
    QHash<int, qsizetype> announced(int id) const;

    int callsUnderWay() const { return int(m_calls.size()); }
    qsizetype charactersHeld() const { return m_held; }

private:
    struct Pending
    {
        Call call;
        QHash<int, qsizetype> expected;  // long argument index -> announced length
        QHash<int, QString> texts;
    };

    void drop(int id);

    QHash<int, Pending> m_calls;
    QSet<int> m_dropped;  // calls dropped while under way, until their end
    qsizetype m_held = 0;  // announced characters of the calls under way
};
