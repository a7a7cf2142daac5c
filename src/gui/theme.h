#pragma once

class QApplication;
class QString;

// The application's look: the "SourceHanSansSC" family for all text (served
// by Noto Sans CJK SC where Source Han Sans is not installed, the same
// design), the deep-orange accent, icon-button hover colours, popup-menu
// background, and the icon font.
namespace Theme {

void apply(QApplication &app);
QString fontFamily();

} // namespace Theme
