#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class ValueSlider;

// One labelled slider row of a panel: the label, a flexible space, the 300 x 15 slider and its
// value field.
class SliderRow : public QWidget {
    Q_OBJECT
public:
    explicit SliderRow(const QString& label, QWidget* parent = nullptr);

    QString label() const;
    ValueSlider* slider() const { return m_slider; }

private:
    QLabel* m_label;
    ValueSlider* m_slider;
};
