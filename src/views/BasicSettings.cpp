/*
 * Stacks the exposure, image and white balance panels top to bottom with no margins, each built on
 * the same controller that the tab keeps in its public field.
 */
#include "views/BasicSettings.h"

#include "views/ExposureView.h"
#include "views/ImageView.h"
#include "views/WhiteBalanceView.h"

#include <QVBoxLayout>

BasicSettings::BasicSettings(DeviceController& controller, QWidget* parent) : QWidget(parent), controller(controller)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new ExposureView(controller, this));
    stack->addWidget(new ImageView(controller, this));
    stack->addWidget(new WhiteBalanceView(controller, this));
}
