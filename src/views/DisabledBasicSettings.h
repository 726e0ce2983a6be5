#pragma once

#include <QWidget>

class SliderRow;

// The "Basic" tab for a camera without UVC access: the exposure, image and white-balance panels
// greyed out, their widgets showing fixed values (sliders at the left end, no exposure mode).
class DisabledBasicSettings : public QWidget {
    Q_OBJECT
public:
    explicit DisabledBasicSettings(QWidget* parent = nullptr);

    // One disabled slider row with the given label, its slider at 0 on 0 to 1.
    SliderRow* slider(const QString& label);
};
