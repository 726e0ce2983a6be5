#include "views/SegmentedControlAccessible.h"

#include "views/AccessibleLabel.h"
#include "views/SegmentedControl.h"

#include <QAbstractButton>

namespace {

QAccessibleInterface* segmentedControlFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("SegmentedControl") || !object || !object->isWidgetType())
        return nullptr;
    return new SegmentedControlAccessible(static_cast<SegmentedControl*>(object));
}

} // namespace

SegmentedControlAccessible::SegmentedControlAccessible(SegmentedControl* control)
    : QAccessibleWidget(control, QAccessible::Grouping)
{
}

QString SegmentedControlAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) {
        const int selected = control()->selectedIndex();
        return selected < 0 ? QString() : withoutMnemonic(control()->button(selected)->text());
    }
    return QAccessibleWidget::text(t);
}

void SegmentedControlAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(segmentedControlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

SegmentedControl* SegmentedControlAccessible::control() const
{
    return static_cast<SegmentedControl*>(widget());
}
