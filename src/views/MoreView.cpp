#include "views/MoreView.h"

#include "controls/ControlSet.h"
#include "model/DeviceController.h"
#include "views/ControllerPanel.h"
#include "views/DeferredRefresh.h"
#include "views/MoreControlRow.h"

#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include <utility>

MoreView::MoreView(DeviceController& controller, QWidget* parent)
    : QWidget(parent), m_controller(&controller), m_refresh(new DeferredRefresh(this, [this] { refresh(); }))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    const ControlSet& set = *controller.moreControls();
    for (const QString& group : set.groups()) {
        QGroupBox* box = nullptr;
        QVBoxLayout* rows = nullptr;
        for (const auto& control : set.controls()) {
            // A control the camera never lets be used is not shown at all.
            if (control->info().group != group || control->info().has(disabled))
                continue;
            if (!box) {
                box = new QGroupBox(groupTitle(group), this);
                rows = new QVBoxLayout(box);
                rows->setContentsMargins(panelMargins);
                rows->setSpacing(3);
                stack->addWidget(box);
            }
            auto* row = new MoreControlRow(control, controller, box);
            rows->addWidget(row);
            m_rows << row;
        }
    }
    if (m_rows.isEmpty()) {
        m_emptyLine = new QLabel(tr("This camera offers no controls beyond those of the other tabs."), this);
        m_emptyLine->setObjectName(QStringLiteral("moreEmptyLine"));
        m_emptyLine->setWordWrap(true);
        m_emptyLine->setAlignment(Qt::AlignCenter);
        stack->addWidget(m_emptyLine);
    }
    giveMnemonics();
    m_refresh->watch(controller);
}

QString MoreView::groupTitle(const QString& group)
{
    if (group == QLatin1StringView("camera"))
        return tr("Camera");
    if (group == QLatin1StringView("image"))
        return tr("Image");
    return group;
}

void MoreView::refresh()
{
    if (!m_controller)
        return;
    for (MoreControlRow* row : std::as_const(m_rows))
        row->refresh();
}

void MoreView::giveMnemonics()
{
    // Each row gets the first letter of its label no row above took; rows whose letters are all
    // taken go without. 'c' stays with the camera picker, which is always on screen.
    QSet<QChar> taken{QLatin1Char('c')};
    for (MoreControlRow* row : std::as_const(m_rows)) {
        const QString label = row->label();
        int chosen = -1;
        for (qsizetype i = 0; i < label.size() && chosen < 0; ++i) {
            const QChar letter = label[i].toLower();
            if (letter.isLetter() && !taken.contains(letter)) {
                taken.insert(letter);
                chosen = static_cast<int>(i);
            }
        }
        row->setMnemonic(chosen);
    }
}
