#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// Where the main window is: its inner area (the frame the window system
// draws around it not included) in the desktop's device-independent pixels,
// and whether it is maximised. For a maximised window the area is the one it
// returns to when it is no longer maximised.
struct WindowPlacement
{
    QRect geometry;
    bool maximized = false;

    friend bool operator==(const WindowPlacement &, const WindowPlacement &) = default;

    // The stored form: a compact JSON object with the members "x", "y",
    // "width", "height" (whole numbers) and "maximized" (true or false).
    QString toStored() const;
    // Reads the stored form; none, with the reason in `error`, for a text
    // that is not one (wrong type, a member missing, a size that is not
    // positive or a number far outside any desktop).
    static std::optional<WindowPlacement> fromStored(const QString &text, QString *error = nullptr);
};

// Where the main window opens on the screens that are there. Every area is
// a screen's available area (without the taskbar, docks or panels) in the
// desktop's coordinates; `frame` is what the window system adds around the
// window (nothing where it is not known yet).
namespace WindowFit {

// The size the window opens at where there is room, and the smallest size
// its screens are laid out for (both without the frame).
inline constexpr QSize preferredSize{1280, 800};
inline constexpr QSize minimumSize{900, 560};

// The first start on the screen with the available area `available`: the
// preferred size where it fits, otherwise as large as fits, centred. Where it
// does not fit and `maximiseWhenSmall` (the platform's habit), the window
// opens maximised, over the same area.
WindowPlacement firstStart(const QRect &available, const QMargins &frame, bool maximiseWhenSmall);

// A placement remembered from an earlier run, on the screens there are now
// (`available`, `primary` the index of the primary screen's area): kept as
// it was when the window with its frame lies wholly on one area. Otherwise
// it goes to the area it overlaps most, shrunk to fit that area and moved
// just as far as it must to lie wholly on it; one that overlaps none (its
// screen is no longer there) is centred on the primary area. The size is
// never less than minimumSizeOn() that area. The maximised state is kept.
// With no area at all it is returned unchanged.
WindowPlacement restore(const WindowPlacement &saved, const QList<QRect> &available, int primary,
                        const QMargins &frame);

// The smallest size the window allows on `available`: minimumSize, or less
// where the area is smaller, so that the whole window fits.
QSize minimumSizeOn(const QRect &available, const QMargins &frame);

} // namespace WindowFit

// The main window's placement as the program keeps it across runs: the only
// reader and writer of the preferences key "windowPlacement" (a text, the
// stored form above; builds that do not know the key leave it alone).
// GUI thread only; reads come from memory, writes reach the store in the
// background.
namespace SavedWindowPlacement {

inline constexpr const char *storageKey = "windowPlacement";

// None when nothing is stored. A stored value that cannot be read is logged
// as the warning "读取窗口位置失败: " + the reason and counts as none; it
// is replaced at the next save.
std::optional<WindowPlacement> load();
void save(const WindowPlacement &placement);

} // namespace SavedWindowPlacement
