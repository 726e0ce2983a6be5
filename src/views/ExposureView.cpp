#include "views/ExposureView.h"

#include "views/AccessibleLabel.h"
#include "views/SegmentedControl.h"
#include "views/SliderRow.h"
#include "views/ValueSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// "Auto" stands for aperture priority: with the iris fixed on a webcam that is automatic
// exposure time at the chosen gain, and the one automatic mode UVC cameras commonly offer.
// The camera may also report auto or shutter priority; neither segment matches those.
constexpr BitmapValue segmentModes[] = {BitmapValue::manual, BitmapValue::aperturePriority};

int segmentFor(BitmapValue mode)
{
    for (int i = 0; i < 2; ++i) {
        if (segmentModes[i] == mode)
            return i;
    }
    return -1;
}

} // namespace

ExposureView::ExposureView(DeviceController& controller, QWidget* parent)
    : ControllerPanel(tr("Exposure"), controller, parent)
    , m_mode(new SegmentedControl({tr("Manual"), tr("Auto")}, this))
    , m_exposureTime(new SliderRow(tr("E&xposure Time:"), this))
    , m_gain(new SliderRow(tr("&Gain:"), this))
{
    // UVC gives the exposure time in units of 100 µs.
    m_exposureTime->slider()->setUnit(ValueSlider::Unit::hundredMicroseconds);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(panelMargins);
    stack->setSpacing(3);
    auto* modeRow = new QHBoxLayout;
    auto* modeLabel = new QLabel(tr("&Mode:"), this);
    modeLabel->setBuddy(m_mode);
    m_mode->setAccessibleName(accessibleLabel(modeLabel->text()));
    modeRow->addWidget(modeLabel, 0, Qt::AlignVCenter);
    modeRow->addStretch(1);
    m_mode->setFrame({300, 20});
    modeRow->addWidget(m_mode, 0, Qt::AlignVCenter);
    stack->addLayout(modeRow);
    stack->addWidget(m_exposureTime);
    stack->addWidget(m_gain);

    connect(m_mode, &SegmentedControl::segmentPicked, this, [this](int index) {
        const BitmapValue mode = segmentModes[index];
        write(&DeviceController::exposureMode, [mode](auto& p) { p.setValue(mode); });
    });
    connectSlider(m_exposureTime->slider(), &DeviceController::exposureTime,
                  [](NumberCaptureDeviceProperty& p, float v) { p.setValue(v); });
    connectSlider(m_gain->slider(), &DeviceController::gain, [](NumberCaptureDeviceProperty& p, float v) { p.setValue(v); });

    refreshNow();
}

void ExposureView::refresh(DeviceController& controller)
{
    const auto& mode = *controller.exposureMode.get();
    // An unknown mode selects no segment.
    m_mode->setSelectedIndex(mode.control->hasKnownValue ? segmentFor(mode.value()) : -1);
    m_mode->setEnabled(mode.isCapable);

    // The camera ignores (or refuses) exposure time and gain while it chooses them itself.
    const bool manual = mode.value() == BitmapValue::manual;
    const auto& time = *controller.exposureTime.get();
    m_exposureTime->slider()->display(time.minimum, time.maximum, knownValue(time, time.value()),
                                      manual && time.isCapable, time.resolution);
    const auto& gain = *controller.gain.get();
    m_gain->slider()->display(gain.minimum, gain.maximum, knownValue(gain, gain.value()), manual && gain.isCapable,
                              gain.resolution);
}
