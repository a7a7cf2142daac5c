#pragma once

#include <QColor>

#include <array>

// One member of the palette: three components and its position.
class PaletteColor
{
public:
    constexpr PaletteColor(int index, int red, int green, int blue)
        : index(index), red(red), green(green), blue(blue)
    {
    }

    // The fully opaque colour, each component taken modulo 256.
    QColor color() const { return QColor::fromRgb(red & 0xFF, green & 0xFF, blue & 0xFF); }

    int index;
    int red;
    int green;
    int blue;
};

// The named palette used by every screen: 15 opaque colours, in declaration
// order. Palette::text.color() is the body text colour.
struct Palette
{
    static constexpr PaletteColor primaryColor{0, 214, 94, 57};        // accents, hovered icon buttons
    static constexpr PaletteColor headerBackground{1, 255, 245, 240};  // table header, menus, hover background
    static constexpr PaletteColor highlight{2, 214, 94, 57};           // the sorted column's title and arrow
    static constexpr PaletteColor text{3, 74, 74, 74};                 // body text
    static constexpr PaletteColor statusBar{4, 214, 94, 57};           // not drawn: no screen has a top bar
    static constexpr PaletteColor available{5, 118, 200, 147};         // a connectable robot's status
    static constexpr PaletteColor occupied{6, 255, 164, 65};           // an occupied robot's status
    static constexpr PaletteColor unavailable{7, 255, 65, 65};         // an unavailable robot's status
    static constexpr PaletteColor confirmDefault{8, 214, 94, 57};      // confirming dialog buttons
    static constexpr PaletteColor confirmHighlighted{9, 204, 74, 37};  // the connection page's loading icon
    static constexpr PaletteColor confirmDisabled{10, 100, 100, 100};  // tint of confirming buttons
    static constexpr PaletteColor cancelDefault{11, 158, 158, 158};    // icon of the empty robot table
    static constexpr PaletteColor cancelHighlighted{12, 138, 138, 138}; // text of the empty robot table
    static constexpr PaletteColor cancelDisabled{13, 100, 100, 100};   // text of cancelling buttons
    static constexpr PaletteColor splashBackground{14, 255, 245, 240}; // the start-up screen

    static constexpr std::array<PaletteColor, 15> values{
        primaryColor, headerBackground, highlight, text, statusBar,
        available, occupied, unavailable, confirmDefault, confirmHighlighted,
        confirmDisabled, cancelDefault, cancelHighlighted, cancelDisabled, splashBackground,
    };
};
