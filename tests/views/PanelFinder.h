#pragma once

#include "ViewTestSupport.h"

#include "views/SegmentedControl.h"
#include "views/SliderRow.h"
#include "views/ValueSlider.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QWidget>

#include <gtest/gtest.h>

// Finds a panel's widgets the way a user names them: by group title and row label.
class PanelFinder {
public:
    explicit PanelFinder(QWidget* root) : m_root(root) {}

    QGroupBox* group(const QString& title) const
    {
        auto* box = viewtest::group(m_root, title);
        if (!box)
            ADD_FAILURE() << "no group " << title.toStdString();
        return box;
    }

    // The slider of the row with this label ("Brightness:"), or the unlabelled slider of a group
    // ("White Balance", "Focus").
    ValueSlider* slider(const QString& labelOrGroup) const
    {
        for (auto* row : m_root->findChildren<SliderRow*>()) {
            if (row->label() == labelOrGroup)
                return row->slider();
        }
        if (auto* box = group(labelOrGroup))
            return box->findChild<ValueSlider*>(QString(), Qt::FindDirectChildrenOnly);
        return nullptr;
    }

    SegmentedControl* segments(const QString& groupTitle) const
    {
        auto* box = group(groupTitle);
        return box ? box->findChild<SegmentedControl*>() : nullptr;
    }

    QCheckBox* autoSwitch(const QString& groupTitle) const
    {
        auto* box = group(groupTitle);
        return box ? box->findChild<QCheckBox*>() : nullptr;
    }

private:
    QWidget* m_root;
};
