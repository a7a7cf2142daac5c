#include "core/settings/window_placement.h"

#include "core/logger/logger_manager.h"
#include "core/settings/preferences.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// No desktop is this large; a number beyond it was not written by us.
constexpr int coordinateLimit = 1'000'000;
// The stored form is some 70 characters.
constexpr qsizetype storedLengthLimit = 1000;

std::optional<int> wholeNumber(const QJsonObject &object, const QString &key, int low, int high)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < low || number > high)
        return std::nullopt;
    return int(number);
}

QRect withFrame(const QRect &inner, const QMargins &frame)
{
    return inner.marginsAdded(frame);
}

QSize roomFor(const QRect &available, const QMargins &frame)
{
    return available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
}

// `inner` moved as little as it must for the window with its frame to lie
// on `available` (its top-left corner wins where it cannot: the title bar
// stays reachable).
QRect movedOnto(QRect inner, const QRect &available, const QMargins &frame)
{
    const QRect outer = withFrame(inner, frame);
    int dx = 0;
    int dy = 0;
    if (outer.right() > available.right())
        dx = available.right() - outer.right();
    if (outer.left() + dx < available.left())
        dx = available.left() - outer.left();
    if (outer.bottom() > available.bottom())
        dy = available.bottom() - outer.bottom();
    if (outer.top() + dy < available.top())
        dy = available.top() - outer.top();
    inner.translate(dx, dy);
    return inner;
}

// A window of inner size `size` in the middle of `available`.
QRect centredOn(const QSize &size, const QRect &available, const QMargins &frame)
{
    QRect outer = withFrame(QRect(QPoint(), size), frame);
    outer.moveCenter(available.center());
    return outer.marginsRemoved(frame);
}

qint64 overlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

QString WindowPlacement::toStored() const
{
    const QJsonObject object{{u"x"_s, geometry.x()},
                             {u"y"_s, geometry.y()},
                             {u"width"_s, geometry.width()},
                             {u"height"_s, geometry.height()},
                             {u"maximized"_s, maximized}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<WindowPlacement> WindowPlacement::fromStored(const QString &text, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<WindowPlacement> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (text.size() > storedLengthLimit)
        return fail(u"too long"_s);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(u"not a JSON object"_s);
    const QJsonObject object = document.object();
    const std::optional<int> x = wholeNumber(object, u"x"_s, -coordinateLimit, coordinateLimit);
    const std::optional<int> y = wholeNumber(object, u"y"_s, -coordinateLimit, coordinateLimit);
    const std::optional<int> width = wholeNumber(object, u"width"_s, 1, coordinateLimit);
    const std::optional<int> height = wholeNumber(object, u"height"_s, 1, coordinateLimit);
    if (!x || !y || !width || !height)
        return fail(u"no place and size"_s);
    const QJsonValue maximized = object.value(u"maximized"_s);
    if (!maximized.isBool())
        return fail(u"no maximized state"_s);
    return WindowPlacement{QRect(*x, *y, *width, *height), maximized.toBool()};
}

namespace WindowFit {

QSize minimumSizeOn(const QRect &available, const QMargins &frame)
{
    return minimumSize.boundedTo(roomFor(available, frame));
}

WindowPlacement firstStart(const QRect &available, const QMargins &frame, bool maximiseWhenSmall)
{
    const QSize room = roomFor(available, frame);
    const bool fits = room.width() >= preferredSize.width() && room.height() >= preferredSize.height();
    return WindowPlacement{centredOn(preferredSize.boundedTo(room), available, frame), !fits && maximiseWhenSmall};
}

WindowPlacement restore(const WindowPlacement &saved, const QList<QRect> &available, int primary,
                        const QMargins &frame)
{
    if (available.isEmpty())
        return saved;
    // A window that lies wholly on one area overlaps none more than that one.
    const QRect outer = withFrame(saved.geometry, frame);
    qsizetype best = primary >= 0 && primary < available.size() ? primary : 0;
    qint64 bestOverlap = 0;
    for (qsizetype i = 0; i < available.size(); ++i) {
        const qint64 common = overlap(outer, available.at(i));
        if (common > bestOverlap) {
            bestOverlap = common;
            best = i;
        }
    }
    const QRect &area = available.at(best);
    const QSize size = saved.geometry.size().boundedTo(roomFor(area, frame)).expandedTo(minimumSizeOn(area, frame));
    // Its screen is gone: it opens in the middle of the primary one.
    if (bestOverlap == 0)
        return WindowPlacement{centredOn(size, area, frame), saved.maximized};
    return WindowPlacement{movedOnto(QRect(saved.geometry.topLeft(), size), area, frame), saved.maximized};
}

} // namespace WindowFit

namespace SavedWindowPlacement {

std::optional<WindowPlacement> load()
{
    const QString stored = Preferences::instance().getString(QString::fromLatin1(storageKey));
    if (stored.isNull())
        return std::nullopt;
    QString error;
    std::optional<WindowPlacement> placement = WindowPlacement::fromStored(stored, &error);
    if (!placement)
        LoggerManager().warning(u"读取窗口位置失败: "_s + error);
    return placement;
}

void save(const WindowPlacement &placement)
{
    Preferences::instance().setString(QString::fromLatin1(storageKey), placement.toStored());
}

} // namespace SavedWindowPlacement
