#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

// Writes `name` in `folder` with `content` and a modification time
// `minutesAgo` minutes before now; returns its path.
inline QString makeLogFile(const QString &folder, const QString &name, int minutesAgo,
                           const QByteArray &content = "x\n")
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    file.flush();  // or closing would write, and set the time anew
    file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
    return path;
}
