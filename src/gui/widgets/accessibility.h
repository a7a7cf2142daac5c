#pragma once

#include <QAccessible>
#include <QKeySequence>
#include <QString>

class QWidget;

// What screen readers learn about the program's own widgets beyond what Qt
// tells them: plain containers that are bars or messages get their role, and
// the program's clickable groups (ClickArea) are buttons whose name, unless
// one is set, is the text they show.
namespace Accessibility {

// Makes the program's descriptions known to Qt's accessibility. Idempotent;
// each function below calls it, before any description is asked for.
void install();

// Tells screen readers that `widget`, a plain container, is a bar, a
// message or another kind of thing (QAccessible::ToolBar, Notification...).
// Its name is its accessibleName.
void setRole(QWidget *widget, QAccessible::Role role);

// A control's tooltip: what it does, then its shortcut in brackets when it
// has one ("Search by name or address (Ctrl+F)").
QString tooltip(const QString &label, const QKeySequence &shortcut);

} // namespace Accessibility
