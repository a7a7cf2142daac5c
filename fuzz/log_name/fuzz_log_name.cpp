// The date rule of log file names, which decides which files the retention
// sweep deletes. Properties: any text gives no date or a valid one; eight
// ASCII digits give exactly the calendar date they spell (local midnight);
// and the name the logger gives a day's file, "yyyyMMdd" + ".log", is read
// back as that day for every date the input picks.
#include "core/logger/log_retention.h"
#include "support/fuzz_support.h"

#include <QDate>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QString &text : {QString::fromUtf8(Fuzz::bytes(data, size)), Fuzz::utf16(data, size)}) {
        const std::optional<QDateTime> date = LogRetention::getDateTime(text);
        if (date)
            Fuzz::require(date->isValid(), "a date read is valid");
        const bool eightDigits =
            text.size() == 8 && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (eightDigits) {
            const QDate spelled = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
            Fuzz::require(bool(date) == spelled.isValid(), "eight digits are a date exactly when they spell one");
            if (date)
                Fuzz::require(date->date() == spelled && date->time() == QTime(0, 0), "the date they spell, at midnight");
        }
    }
    if (size >= 4) {
        // A day between the years 1 and 9999.
        const quint32 n = quint32(data[0]) | quint32(data[1]) << 8 | quint32(data[2]) << 16 | quint32(data[3]) << 24;
        const QDate day = QDate(1, 1, 1).addDays(n % 3652059);
        const std::optional<QDateTime> read = LogRetention::getDateTime(day.toString(QStringLiteral("yyyyMMdd")));
        Fuzz::require(read && read->date() == day, "a day's file name reads back as that day");
    }
    return 0;
}
