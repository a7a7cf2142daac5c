#include "gui/widgets/accessibility.h"

#include "gui/widgets/click_area.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const char rolePropertyName[] = "kestrovaAccessibleRole";

// A ClickArea: a button named by its accessible name, or else by the texts
// of the labels it holds, in their order (so a name follows the language
// with them).
class ClickAreaAccessible : public QAccessibleWidget
{
public:
    explicit ClickAreaAccessible(ClickArea *area)
        : QAccessibleWidget(area, QAccessible::Button)
    {
        addControllingSignal(u"clicked(bool)"_s);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        QStringList texts;
        for (const QLabel *label : widget()->findChildren<QLabel *>()) {
            if (!label->isHidden() && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts.join(u", "_s);
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction()) {
            if (widget()->isEnabled())
                static_cast<ClickArea *>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *describe(const QString &, QObject *object)
{
    // Every object a description is asked for comes here, the web engine's
    // among them, whose classes carry no run-time type information: only
    // the meta-object system looks at an object before it is known to be a
    // widget (a call on it from here would be checked against that type
    // information under the sanitizers, and fail).
    QObject *widgetObject = QWidget::staticMetaObject.cast(object);
    if (!widgetObject)
        return nullptr;
    auto *widget = static_cast<QWidget *>(widgetObject);
    if (QObject *area = ClickArea::staticMetaObject.cast(widgetObject))
        return new ClickAreaAccessible(static_cast<ClickArea *>(area));
    const QVariant role = widget->property(rolePropertyName);
    if (role.isValid())
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    return nullptr;
}

} // namespace

namespace Accessibility {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&describe);
        return true;
    }();
    Q_UNUSED(installed);
}

void setRole(QWidget *widget, QAccessible::Role role)
{
    install();
    widget->setProperty(rolePropertyName, int(role));
}

QString tooltip(const QString &label, const QKeySequence &shortcut)
{
    const QString keys = shortcut.toString(QKeySequence::NativeText);
    return keys.isEmpty() ? label : label + u" ("_s + keys + u')';
}

} // namespace Accessibility
