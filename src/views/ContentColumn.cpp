#include "views/ContentColumn.h"

#include <QLayout>

#include <algorithm>

ContentColumn::ContentColumn(int statedWidth, QWidget* parent) : QWidget(parent), m_statedWidth(statedWidth)
{
    // The width is the size hint's, never stretched by a wide window.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QSize ContentColumn::minimumSizeHint() const
{
    const QSize contents = layout() ? layout()->totalMinimumSize() : QSize(0, 0);
    return {std::max(m_statedWidth, contents.width()), contents.height()};
}

QSize ContentColumn::sizeHint() const
{
    // The contents' preferred width is not asked for: a long camera name in the picker would
    // widen the window for nothing.
    const QSize contents = layout() ? layout()->totalSizeHint() : QSize(0, 0);
    return {minimumSizeHint().width(), contents.height()};
}
