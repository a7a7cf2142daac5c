#include "core/connection/health_notice.h"

#include "core/generated/l10n.h"

using namespace Qt::StringLiterals;

HealthNotice HealthNotice::of(RobotHealth::State health, const QDateTime &silentSince, bool presenceLost)
{
    switch (health) {
    case RobotHealth::State::notAnswering:
        return {Kind::notAnswering, silentSince};
    case RobotHealth::State::occupiedByOther:
        return {Kind::occupiedByOther, {}};
    case RobotHealth::State::answeringAgain:
        return {Kind::answeringAgain, {}};
    case RobotHealth::State::answering:
        break;
    }
    return {presenceLost ? Kind::presenceLost : Kind::none, {}};
}

QString HealthNotice::text(const QString &name, const QLocale &locale) const
{
    const S &s = S::current();
    switch (kind) {
    case Kind::notAnswering:
        return s.robotNotAnswering(name, timeText(since.toLocalTime().time(), locale));
    case Kind::occupiedByOther:
        return s.robotOccupiedByOther(name);
    case Kind::answeringAgain:
        return s.robotAnsweringAgain(name);
    case Kind::presenceLost:
        return s.presenceReconnecting(name);
    case Kind::none:
        break;
    }
    return {};
}

QString HealthNotice::timeText(const QTime &time, const QLocale &locale)
{
    // The short format without seconds ("h:mm AP", "HH:mm") gets them after
    // its minutes; a format that has them keeps its own.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's')) {
        const qsizetype minutes = format.lastIndexOf(u"mm"_s);
        if (minutes >= 0)
            format.insert(minutes + 2, u":ss"_s);
        else
            format = locale.timeFormat(QLocale::LongFormat);
    }
    return locale.toString(time, format);
}
