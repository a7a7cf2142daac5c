#include "gui/theme.h"

#include "gui/palette.h"
#include "gui/widgets/icon_font.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace Theme {

QString fontFamily()
{
    return u"SourceHanSansSC"_s;
}

void apply(QApplication &app)
{
    // Source Han Sans SC and Noto Sans CJK SC are one design under two
    // names; whichever is installed serves the family the program asks for.
    QFont::insertSubstitutions(fontFamily(), {u"Source Han Sans SC"_s, u"Noto Sans CJK SC"_s,
                                              u"Noto Sans SC"_s, u"Microsoft YaHei"_s});
    IconFont::load();

    // Material deep orange 500 as the accent of the standard controls.
    const QColor deepOrange(0xFF, 0x57, 0x22);
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, deepOrange);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, Palette::primaryColor.color());
    app.setPalette(palette);

    const QString menuBackground = Palette::headerBackground.color().name();
    app.setStyleSheet(QStringLiteral(
        "QMenu { background-color: %1; padding: 8px 0px; border: 1px solid #e8ddd8; border-radius: 4px; }"
        "QMenu::item { min-height: 48px; padding: 0px 24px 0px 12px; color: #4a4a4a; }"
        "QMenu::item:selected { background-color: rgba(0, 0, 0, 20); }"
        "QMenu::icon { padding-left: 12px; }"
        "QToolTip { color: white; background-color: #616161; border: none; padding: 4px 8px; }")
                          .arg(menuBackground));

    // After the style sheet: a style sheet set later puts a new style in
    // place, which gives the kinds of widget the platform has fonts for
    // their fonts again (on Windows menus, item views, labels and buttons
    // were drawn in MS Shell Dlg at 8.25 points). The application's font
    // set without a kind replaces them all.
    QFont font(fontFamily());
    font.setPixelSize(14);
    font.setHintingPreference(QFont::PreferNoHinting);
    app.setFont(font);
}

} // namespace Theme
