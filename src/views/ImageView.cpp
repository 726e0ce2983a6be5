#include "views/ImageView.h"

#include "views/SliderRow.h"
#include "views/ValueSlider.h"

#include <QVBoxLayout>

namespace {

using NumberField = Published<std::shared_ptr<NumberCaptureDeviceProperty>> DeviceController::*;

struct ImageRow {
    const char* label;
    NumberField field;
};

constexpr std::array<ImageRow, 4> imageRows{{
    {QT_TRANSLATE_NOOP("ImageView", "&Brightness:"), &DeviceController::brightness},
    {QT_TRANSLATE_NOOP("ImageView", "C&ontrast:"), &DeviceController::contrast},
    {QT_TRANSLATE_NOOP("ImageView", "Sat&uration:"), &DeviceController::saturation},
    {QT_TRANSLATE_NOOP("ImageView", "S&harpness:"), &DeviceController::sharpness},
}};

} // namespace

ImageView::ImageView(DeviceController& controller, QWidget* parent)
    : ControllerPanel(tr("Image"), controller, parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(panelMargins);
    stack->setSpacing(3);
    for (size_t i = 0; i < imageRows.size(); ++i) {
        const NumberField field = imageRows[i].field;
        m_rows[i] = new SliderRow(tr(imageRows[i].label), this);
        stack->addWidget(m_rows[i]);
        connectSlider(m_rows[i]->slider(), field, [](NumberCaptureDeviceProperty& p, float v) { p.setValue(v); });
    }
    refreshNow();
}

void ImageView::refresh(DeviceController& controller)
{
    for (size_t i = 0; i < imageRows.size(); ++i) {
        const auto& property = *(controller.*imageRows[i].field).get();
        m_rows[i]->slider()->display(property.minimum, property.maximum, knownValue(property, property.value()),
                                     property.isCapable, property.resolution);
    }
}
