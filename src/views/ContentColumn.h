#pragma once

#include <QWidget>

// The main window's column: a stated width, unless what it holds needs more. At the font sizes
// desktops ship, a slider row of the settings tabs ("Exposure Time:" beside its 300-point slider,
// inside two group boxes) can need more than the stated width leaves; the column then grows to
// that minimum rather than cut off the slider's end.
class ContentColumn : public QWidget {
    Q_OBJECT
public:
    ContentColumn(int statedWidth, QWidget* parent = nullptr);

    int statedWidth() const { return m_statedWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_statedWidth;
};
