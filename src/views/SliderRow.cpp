#include "views/SliderRow.h"

#include "views/AccessibleLabel.h"
#include "views/ValueField.h"
#include "views/ValueSlider.h"

#include <QHBoxLayout>
#include <QLabel>

SliderRow::SliderRow(const QString& label, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_slider(new ValueSlider(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(m_slider, 0, Qt::AlignVCenter);
    layout->addWidget(m_slider->valueField(), 0, Qt::AlignVCenter);
    // The label's mnemonic takes the keyboard to the slider; a screen reader names the slider
    // after the label.
    m_label->setBuddy(m_slider);
    m_slider->setAccessibleName(accessibleLabel(label));
}

QString SliderRow::label() const
{
    return withoutMnemonic(m_label->text());
}
