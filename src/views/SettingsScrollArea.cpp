#include "views/SettingsScrollArea.h"

#include <QScrollBar>

#include <algorithm>

SettingsScrollArea::SettingsScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("settingsScrollArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The group box's own background, not a viewport's base colour.
    setBackgroundRole(QPalette::NoRole);
    viewport()->setAutoFillBackground(false);
}

void SettingsScrollArea::setContentHeight(int height)
{
    m_contentHeight = height;
    updateGeometry();
}

void SettingsScrollArea::setHeightLimit(int limit)
{
    m_heightLimit = std::max(0, limit);
    // A screen too short even for a scroll bar beside the panels (scale 2 on a 1080-line screen)
    // still gets a window that fits it: the panels then scroll by wheel and by keyboard focus.
    int scrollBarHeight = verticalScrollBar()->minimumSizeHint().height();
    if (QWidget* holder = verticalScrollBar()->parentWidget(); holder && holder != this)
        scrollBarHeight = std::max(scrollBarHeight, holder->minimumSizeHint().height());
    const bool roomForScrollBar = m_heightLimit >= scrollBarHeight;
    setVerticalScrollBarPolicy(roomForScrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateGeometry();
}

bool SettingsScrollArea::scrolls() const
{
    return m_contentHeight > m_heightLimit;
}

QSize SettingsScrollArea::minimumSizeHint() const
{
    // The content's width, and the scroll bar's beside it when the content scrolls; never a
    // horizontal scroll bar.
    int width = widget() ? widget()->minimumSizeHint().width() : 0;
    // A tab longer than the tallest fixed one (the "More" tab of a camera with many controls)
    // scrolls within the height the others set.
    const bool longContent = widget() && widget()->sizeHint().height() > std::min(m_contentHeight, m_heightLimit);
    if ((scrolls() || longContent) && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += verticalScrollBar()->sizeHint().width();
    return {width, std::min(m_contentHeight, m_heightLimit)};
}

QSize SettingsScrollArea::sizeHint() const
{
    return minimumSizeHint();
}
