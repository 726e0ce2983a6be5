#include "views/DisabledBasicSettings.h"

#include "views/ControllerPanel.h"
#include "views/SegmentedControl.h"
#include "views/SliderRow.h"
#include "views/ValueSlider.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DisabledBasicSettings::DisabledBasicSettings(QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    auto* exposure = new QGroupBox(QStringLiteral("Exposure"), this);
    auto* exposureStack = new QVBoxLayout(exposure);
    exposureStack->setContentsMargins(panelMargins);
    exposureStack->setSpacing(3);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("Mode:"), exposure), 0, Qt::AlignVCenter);
    modeRow->addStretch(1);
    auto* mode = new SegmentedControl({QStringLiteral("Manual"), QStringLiteral("Auto")}, exposure);
    mode->setFrame({300, 20});
    mode->setSelectedIndex(-1);
    modeRow->addWidget(mode, 0, Qt::AlignVCenter);
    exposureStack->addLayout(modeRow);
    exposureStack->addWidget(slider(QStringLiteral("Exposure Time:")));
    exposureStack->addWidget(slider(QStringLiteral("Gain:")));
    stack->addWidget(exposure);

    auto* image = new QGroupBox(QStringLiteral("Image"), this);
    auto* imageStack = new QVBoxLayout(image);
    imageStack->setContentsMargins(panelMargins);
    imageStack->setSpacing(3);
    for (const char* label : {"Brightness:", "Contrast:", "Saturation:", "Sharpness:"})
        imageStack->addWidget(slider(QString::fromLatin1(label)));
    stack->addWidget(image);

    auto* whiteBalance = new QGroupBox(QStringLiteral("White Balance"), this);
    auto* whiteBalanceRow = new QHBoxLayout(whiteBalance);
    whiteBalanceRow->setContentsMargins(panelMargins);
    auto* autoSwitch = new QCheckBox(QStringLiteral("Auto"), whiteBalance);
    autoSwitch->setChecked(false);
    whiteBalanceRow->addWidget(autoSwitch, 0, Qt::AlignVCenter);
    whiteBalanceRow->addStretch(1);
    auto* temperature = new ValueSlider(whiteBalance);
    temperature->display(0.0f, 1.0f, 0.0f, true);
    whiteBalanceRow->addWidget(temperature, 0, Qt::AlignVCenter);
    stack->addWidget(whiteBalance);

    setEnabled(false);
}

SliderRow* DisabledBasicSettings::slider(const QString& label)
{
    auto* row = new SliderRow(label, this);
    row->slider()->display(0.0f, 1.0f, 0.0f, true);
    return row;
}
