#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// Everything the log manager has written so far (all daily files, oldest
// first), as text.
QString writtenLog();
