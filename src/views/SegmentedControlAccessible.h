#pragma once

#include <QAccessibleWidget>

class SegmentedControl;

// What a screen reader hears of a segmented control: a group named after its label whose value
// is the segment shown selected (empty when none is), like a radio group's. The segments are
// its children, each a checkable button.
class SegmentedControlAccessible : public QAccessibleWidget {
public:
    explicit SegmentedControlAccessible(SegmentedControl* control);

    QString text(QAccessible::Text t) const override;

    // Registers the interface with Qt's accessibility once per process.
    static void install();

private:
    SegmentedControl* control() const;
};
