#include "views/DisabledMoreView.h"

#include "views/ControllerPanel.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

DisabledMoreView::DisabledMoreView(QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(tr("Further Controls"), this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(panelMargins);
    auto* line = new QLabel(tr("The camera's further controls show here once it can be reached."), box);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    stack->addWidget(box);
    setEnabled(false);
}
