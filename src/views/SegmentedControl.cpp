#include "views/SegmentedControl.h"

#include "views/SegmentedControlAccessible.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // An exclusive group refuses to uncheck its last checked button; exclusivity is kept by hand.
    m_group->setExclusive(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], this);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::pick);
    // A label's mnemonic (the control's buddy) takes the keyboard to the first segment; Tab
    // then walks the segments and Space picks one.
    if (!m_group->buttons().isEmpty())
        setFocusProxy(m_group->button(0));
    SegmentedControlAccessible::install();
}

int SegmentedControl::count() const
{
    return static_cast<int>(m_group->buttons().size());
}

int SegmentedControl::selectedIndex() const
{
    for (int i = 0; i < count(); ++i) {
        if (m_group->button(i)->isChecked())
            return i;
    }
    return -1;
}

void SegmentedControl::setSelectedIndex(int index)
{
    const int before = selectedIndex();
    for (int i = 0; i < count(); ++i)
        m_group->button(i)->setChecked(i == index);
    if (selectedIndex() != before) {
        // A screen reader hears the segment now selected, as it would a radio group's.
        QAccessibleValueChangeEvent event(this, index >= 0 && index < count() ? button(index)->text() : QString());
        QAccessible::updateAccessibility(&event);
    }
}

void SegmentedControl::setSegmentWidth(int width)
{
    // Each segment takes the width when the row has room; in a narrow window the segments give a
    // little rather than push the control past the edge of its group.
    m_segmentWidth = width;
    updateGeometry();
    for (auto* button : m_group->buttons()) {
        button->setMaximumWidth(width);
        button->setMinimumWidth(width * 3 / 4);
    }
}

void SegmentedControl::setFrame(const QSize& size)
{
    m_frameHeight = size.height();
    setFixedWidth(size.width());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

QAbstractButton* SegmentedControl::button(int index) const
{
    return m_group->button(index);
}

QSize SegmentedControl::sizeHint() const
{
    const QSize natural = QWidget::sizeHint();
    const int height = m_frameHeight > 0 ? std::max(m_frameHeight, minimumSizeHint().height()) : natural.height();
    if (m_segmentWidth <= 0)
        return {natural.width(), height};
    return {m_segmentWidth * count(), height};
}

void SegmentedControl::pick(int index)
{
    // The click has already toggled the button; a click on the selected segment must not
    // leave it unchecked.
    setSelectedIndex(index);
    emit segmentPicked(index);
}
