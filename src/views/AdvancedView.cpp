#include "views/AdvancedView.h"

#include "views/BacklightView.h"
#include "views/FocusView.h"
#include "views/OrientationView.h"
#include "views/PowerLineView.h"

#include <QVBoxLayout>

AdvancedView::AdvancedView(DeviceController& controller, QWidget* parent) : QWidget(parent), controller(controller)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new PowerLineView(controller, this));
    stack->addWidget(new BacklightView(controller, this));
    stack->addWidget(new OrientationView(controller, this));
    stack->addWidget(new FocusView(controller, this));
}
