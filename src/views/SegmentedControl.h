#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A row of checkable buttons of which at most one is shown selected. Unlike an exclusive
// QButtonGroup it can return to showing no selection, which the panels need when the camera
// reports a value that matches no segment (an exposure mode other than manual or aperture
// priority, a backlight level above 1).
//
// segmentPicked is emitted only for the user's clicks, also on the segment already selected;
// setSelectedIndex never emits it.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int count() const;
    // -1 when no segment is selected.
    int selectedIndex() const;
    // Any index outside 0..count()-1 clears the selection.
    void setSelectedIndex(int index);

    // Gives every segment the same width (shrinking to three quarters of it when space is short).
    void setSegmentWidth(int width);
    // Frames the control to a fixed width and a height that is the given one unless the style's
    // buttons need more at the desktop's font size: a 20-point-high push button clips its text
    // from about 9 pt on.
    void setFrame(const QSize& size);

    QAbstractButton* button(int index) const;

    QSize sizeHint() const override;

signals:
    void segmentPicked(int index);

private:
    void pick(int index);

    QButtonGroup* m_group;
    int m_segmentWidth = 0;
    int m_frameHeight = 0;
};
