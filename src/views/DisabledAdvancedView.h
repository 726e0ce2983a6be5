#pragma once

#include <QWidget>

class SliderRow;

// The "Advanced" tab for a camera without UVC access: the power-line, backlight, zoom/pan/tilt
// and focus panels greyed out, showing "Disabled", "Off" and sliders at the left end.
class DisabledAdvancedView : public QWidget {
    Q_OBJECT
public:
    explicit DisabledAdvancedView(QWidget* parent = nullptr);

    // One disabled slider row with the given label, its slider at 0 on 0 to 1.
    SliderRow* slider(const QString& label);
};
