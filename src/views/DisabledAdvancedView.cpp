#include "views/DisabledAdvancedView.h"

#include "views/ControllerPanel.h"
#include "views/SegmentedControl.h"
#include "views/SliderRow.h"
#include "views/ValueField.h"
#include "views/ValueSlider.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

DisabledAdvancedView::DisabledAdvancedView(QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    // The texts are the live panels' own, so each is translated once.
    auto* powerLine = new QGroupBox(QCoreApplication::translate("PowerLineView", "Powerline Frequency"), this);
    auto* powerLineRow = new QHBoxLayout(powerLine);
    powerLineRow->setContentsMargins(panelMargins);
    QStringList frequencies;
    for (const char* text : {"Disabled", "50 Hz", "60 Hz", "Auto"})
        frequencies << QCoreApplication::translate("PowerLineView", text);
    auto* frequency = new SegmentedControl(frequencies, powerLine);
    frequency->setAccessibleName(powerLine->title());
    frequency->setSegmentWidth(100);
    frequency->setSelectedIndex(0);
    powerLineRow->addStretch(1);
    powerLineRow->addWidget(frequency, 0, Qt::AlignVCenter);
    powerLineRow->addStretch(1);
    stack->addWidget(powerLine);

    auto* backlight = new QGroupBox(QCoreApplication::translate("BacklightView", "Backlight Compensation"), this);
    auto* backlightRow = new QHBoxLayout(backlight);
    backlightRow->setContentsMargins(panelMargins);
    auto* compensation = new SegmentedControl(
        {QCoreApplication::translate("BacklightView", "Off"), QCoreApplication::translate("BacklightView", "On")},
        backlight);
    compensation->setAccessibleName(backlight->title());
    compensation->setFrame({300, 20});
    compensation->setSelectedIndex(0);
    backlightRow->addStretch(1);
    backlightRow->addWidget(compensation, 0, Qt::AlignVCenter);
    stack->addWidget(backlight);

    auto* orientation = new QGroupBox(QCoreApplication::translate("OrientationView", "Zoom/Pan/Tilt"), this);
    auto* orientationStack = new QVBoxLayout(orientation);
    orientationStack->setContentsMargins(panelMargins);
    orientationStack->setSpacing(3);
    for (const char* label : {"&Zoom:", "&Tilt:", "&Pan:"})
        orientationStack->addWidget(slider(QCoreApplication::translate("OrientationView", label)));
    stack->addWidget(orientation);

    auto* focus = new QGroupBox(QCoreApplication::translate("FocusView", "Focus"), this);
    auto* focusRow = new QHBoxLayout(focus);
    focusRow->setContentsMargins(panelMargins);
    auto* autoSwitch = new QCheckBox(QCoreApplication::translate("FocusView", "Auto"), focus);
    autoSwitch->setChecked(false);
    focusRow->addWidget(autoSwitch, 0, Qt::AlignVCenter);
    focusRow->addStretch(1);
    auto* position = new ValueSlider(focus);
    position->setAccessibleName(focus->title());
    position->display(0.0f, 1.0f, std::nullopt, true);
    focusRow->addWidget(position, 0, Qt::AlignVCenter);
    focusRow->addWidget(position->valueField(), 0, Qt::AlignVCenter);
    stack->addWidget(focus);

    setEnabled(false);
}

SliderRow* DisabledAdvancedView::slider(const QString& label)
{
    auto* row = new SliderRow(label, this);
    row->slider()->display(0.0f, 1.0f, std::nullopt, true);
    return row;
}
