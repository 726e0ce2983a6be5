#pragma once

#include <QWidget>

// The "More" tab for a camera without UVC access: greyed out, saying that its further controls
// show here once the camera can be reached.
class DisabledMoreView : public QWidget {
    Q_OBJECT
public:
    explicit DisabledMoreView(QWidget* parent = nullptr);
};
