#include "log_text.h"

#include "core/logger/logger_manager.h"

#include <QDir>
#include <QFile>

QString writtenLog()
{
    LoggerManager().flush();
    const QDir dir(createDirectory());
    QString text;
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}
