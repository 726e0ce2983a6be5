#include "views/DisabledBasicSettings.h"

#include "views/AccessibleLabel.h"
#include "views/ControllerPanel.h"
#include "views/SegmentedControl.h"
#include "views/SliderRow.h"
#include "views/ValueField.h"
#include "views/ValueSlider.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DisabledBasicSettings::DisabledBasicSettings(QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    // The texts are the live panels' own, so each is translated once.
    auto* exposure = new QGroupBox(QCoreApplication::translate("ExposureView", "Exposure"), this);
    auto* exposureStack = new QVBoxLayout(exposure);
    exposureStack->setContentsMargins(panelMargins);
    exposureStack->setSpacing(3);
    auto* modeRow = new QHBoxLayout;
    auto* modeLabel = new QLabel(QCoreApplication::translate("ExposureView", "&Mode:"), exposure);
    modeRow->addWidget(modeLabel, 0, Qt::AlignVCenter);
    modeRow->addStretch(1);
    auto* mode = new SegmentedControl(
        {QCoreApplication::translate("ExposureView", "Manual"), QCoreApplication::translate("ExposureView", "Auto")},
        exposure);
    modeLabel->setBuddy(mode);
    mode->setAccessibleName(accessibleLabel(modeLabel->text()));
    mode->setFrame({300, 20});
    mode->setSelectedIndex(-1);
    modeRow->addWidget(mode, 0, Qt::AlignVCenter);
    exposureStack->addLayout(modeRow);
    exposureStack->addWidget(slider(QCoreApplication::translate("ExposureView", "E&xposure Time:")));
    exposureStack->addWidget(slider(QCoreApplication::translate("ExposureView", "&Gain:")));
    stack->addWidget(exposure);

    auto* image = new QGroupBox(QCoreApplication::translate("ImageView", "Image"), this);
    auto* imageStack = new QVBoxLayout(image);
    imageStack->setContentsMargins(panelMargins);
    imageStack->setSpacing(3);
    for (const char* label : {"&Brightness:", "C&ontrast:", "Sat&uration:", "S&harpness:"})
        imageStack->addWidget(slider(QCoreApplication::translate("ImageView", label)));
    stack->addWidget(image);

    auto* whiteBalance = new QGroupBox(QCoreApplication::translate("WhiteBalanceView", "White Balance"), this);
    auto* whiteBalanceRow = new QHBoxLayout(whiteBalance);
    whiteBalanceRow->setContentsMargins(panelMargins);
    auto* autoSwitch = new QCheckBox(QCoreApplication::translate("WhiteBalanceView", "Auto"), whiteBalance);
    autoSwitch->setChecked(false);
    whiteBalanceRow->addWidget(autoSwitch, 0, Qt::AlignVCenter);
    whiteBalanceRow->addStretch(1);
    auto* temperature = new ValueSlider(whiteBalance);
    temperature->setAccessibleName(whiteBalance->title());
    temperature->display(0.0f, 1.0f, std::nullopt, true);
    whiteBalanceRow->addWidget(temperature, 0, Qt::AlignVCenter);
    whiteBalanceRow->addWidget(temperature->valueField(), 0, Qt::AlignVCenter);
    stack->addWidget(whiteBalance);

    setEnabled(false);
}

SliderRow* DisabledBasicSettings::slider(const QString& label)
{
    auto* row = new SliderRow(label, this);
    row->slider()->display(0.0f, 1.0f, std::nullopt, true);
    return row;
}
