#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reading back what the program logged, from the day files of the log
// directory (after waiting for pending entries).

// One message of the log: its level ("info", "warning", "error") and text.
struct LogMessage
{
    QString level;
    QString text;
};

// Reads the messages the program logged since the reader was created (or
// since the last take()).
class LogReader
{
public:
    LogReader();
    // Every message logged since the last call.
    QList<LogMessage> take();
    // How many messages of `list` start with `prefix` (at `level` when given).
    static int count(const QList<LogMessage> &list, const QString &prefix, const QString &level = {});
    static QStringList texts(const QList<LogMessage> &list);

private:
    QList<LogMessage> readAll() const;
    qsizetype m_seen = 0;
};

// The log of one test function, for a test class to inherit: what the
// program logged since restartLog() (called from init()), read on every
// question, so that a test can ask again after it waited.
//
//     class TestX : public QObject, protected TestLog
//     void TestX::init() { restartLog(); }
//     ... QCOMPARE(logged(u"页面加载完成: "_s + url), 1);
class TestLog
{
protected:
    // Forgets what was logged so far: only later messages count. (The
    // first question starts the log when this was never called.)
    void restartLog();
    // Every message since restartLog(), oldest first.
    const QList<LogMessage> &log();
    // How many of them start with `prefix` (at `level` when given).
    int logged(const QString &prefix, const QString &level = {});
    // The index in log() of the first message at or after `from` that
    // starts with `prefix`; -1 when there is none.
    int indexOf(const QString &prefix, int from = 0);

private:
    std::optional<LogReader> m_reader;
    QList<LogMessage> m_log;
};

// Everything the log manager has written so far (all daily files, oldest
// first), as text.
QString writtenLog();
