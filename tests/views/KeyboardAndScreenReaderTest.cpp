#include "support/EventLoop.h"
#include "ViewTestSupport.h"
#include "ViewsFixture.h"

#include "views/ContentView.h"
#include "views/ProfileSelector.h"
#include "views/SegmentedControl.h"
#include "views/SettingsView.h"
#include "views/ValueSlider.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

// The window without a mouse and through a screen reader: Tab walks it from top to bottom,
// every label's mnemonic is its own within what is shown, and every slider, segmented
// control, switch and picker has the name of its label.

namespace {

struct TabCase {
    const char* name;
    int tab;
    // Sliders, segmented controls, switches and pickers from top to bottom, by accessible name.
    QStringList accessibleNames;
};

void PrintTo(const TabCase& c, std::ostream* os)
{
    *os << c.name;
}

// What a screen reader announces as a control's name. On Linux a combo box's own name is its
// current text; its label reaches the screen reader as a "labelled by" relation (a buddy
// label, or the group box it sits in).
QString spokenName(QAccessibleInterface* accessible)
{
    if (accessible->role() != QAccessible::ComboBox)
        return accessible->text(QAccessible::Name);
    const auto labels = accessible->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : viewtest::shownText(labels.first().first->text(QAccessible::Name));
}

class KeyboardAndScreenReader : public ViewsFixture, public ::testing::WithParamInterface<TabCase> {
protected:
    ContentView* showWindow(int tab)
    {
        addCamera(QStringLiteral("keys-1"));
        start();
        select(QStringLiteral("keys-1"));
        window = std::make_unique<QMainWindow>();
        auto* view = new ContentView(*manager);
        window->setCentralWidget(view);
        window->show();
        eventloop::settle();
        view->settingsView()->tabs()->button(tab)->click();
        eventloop::settle();
        return view;
    }

    // Widgets Tab stops at, in the order Tab visits them, starting at `first`.
    QList<QWidget*> tabStops(QWidget* first) const
    {
        QList<QWidget*> stops;
        QWidget* widget = first;
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window.get()) && widget->isEnabled() &&
                !widget->focusProxy())
                stops.append(widget);
            widget = widget->nextInFocusChain();
        } while (widget != first && stops.size() < 200);
        return stops;
    }

    std::unique_ptr<QMainWindow> window;
};

TEST_P(KeyboardAndScreenReader, TabWalksTheWindowFromTopToBottom)
{
    ContentView* view = showWindow(GetParam().tab);
    const QList<QWidget*> stops = tabStops(view->cameraPicker());
    ASSERT_GE(stops.size(), 8);
    EXPECT_EQ(stops.first(), view->cameraPicker());
    EXPECT_EQ(stops[1], view->settingsView()->tabs()->button(0)) << "the settings tabs follow the camera picker";
    EXPECT_TRUE(view->profileSelector()->isAncestorOf(stops.last())) << "the Profile box comes last";

    // Each stop lies below the one before, or in the same row to its right.
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QRect before(stops[i - 1]->mapTo(window.get(), QPoint(0, 0)), stops[i - 1]->size());
        const QRect after(stops[i]->mapTo(window.get(), QPoint(0, 0)), stops[i]->size());
        const bool sameRow = after.center().y() >= before.top() && after.center().y() <= before.bottom();
        const bool below = after.center().y() > before.bottom();
        EXPECT_TRUE((sameRow && after.left() > before.left()) || below)
            << "stop " << i << " (" << stops[i]->metaObject()->className() << " "
            << stops[i]->accessibleName().toStdString() << ") comes before what Tab visited last";
    }
}

TEST_P(KeyboardAndScreenReader, EveryControlHasItsLabelAsAccessibleName)
{
    ContentView* view = showWindow(GetParam().tab);
    QStringList names;
    for (QWidget* widget : viewtest::visibleInOrder<QWidget>(window.get())) {
        if (!qobject_cast<ValueSlider*>(widget) && !qobject_cast<SegmentedControl*>(widget) &&
            !qobject_cast<QCheckBox*>(widget) && !qobject_cast<QComboBox*>(widget))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        names << spokenName(accessible);
    }
    EXPECT_EQ(names, GetParam().accessibleNames) << names.join(QStringLiteral(", ")).toStdString();
    EXPECT_NE(view, nullptr);
}

TEST_P(KeyboardAndScreenReader, MnemonicsAreDistinctAndLeadToTheirControls)
{
    showWindow(GetParam().tab);
    QSet<QChar> keys;
    int labelled = 0;
    for (QLabel* label : viewtest::visibleInOrder<QLabel>(window.get())) {
        const qsizetype marker = label->text().indexOf(QLatin1Char('&'));
        if (marker < 0)
            continue;
        ++labelled;
        const QChar key = label->text().at(marker + 1).toLower();
        EXPECT_FALSE(keys.contains(key)) << "Alt+" << QString(key).toStdString() << " twice";
        keys.insert(key);
        ASSERT_NE(label->buddy(), nullptr) << label->text().toStdString();
        EXPECT_TRUE(label->buddy()->isVisibleTo(window.get()));
    }
    EXPECT_GE(labelled, 1) << "at least the camera picker's label has a mnemonic";
}

const TabCase tabCases[] = {
    {"Basic",
     0,
     {"Camera", "Settings", "Mode", "Exposure Time", "Gain", "Brightness", "Contrast", "Saturation", "Sharpness",
      "Auto", "White Balance", "Profile"}},
    {"Advanced",
     1,
     {"Camera", "Settings", "Powerline Frequency", "Backlight Compensation", "Zoom", "Tilt", "Pan", "Auto", "Focus",
      "Profile"}},
    // The simulated HD camera's further controls: the eight its fixed probe finds beyond the
    // fifteen (a combo box is spoken by its label, colon and all).
    {"More",
     2,
     {"Camera", "Settings", "Scanning mode:", "Exposure priority", "Iris", "Roll", "Hue", "Gamma", "Hue, automatic",
      "Contrast, automatic", "Profile"}},
    {"Preferences", 3,
     {"Camera", "Settings", "Open at login", "Keep running in the background", "Camera profile", "Read Settings",
      "Push Settings", "Profile"}},
};

INSTANTIATE_TEST_SUITE_P(Tabs, KeyboardAndScreenReader, ::testing::ValuesIn(tabCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SegmentedControlAccessibility, ReportsTheSelectedSegmentAsItsValue)
{
    SegmentedControl control({QStringLiteral("Disabled"), QStringLiteral("50 Hz"), QStringLiteral("60 Hz")});
    control.setAccessibleName(QStringLiteral("Powerline Frequency"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Grouping);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Powerline Frequency"));
    ASSERT_EQ(accessible->childCount(), 3);

    const struct {
        int selected;
        const char* value;
        int checkedChild;
    } rows[] = {{2, "60 Hz", 2}, {0, "Disabled", 0}, {-1, "", -1}};
    for (const auto& row : rows) {
        control.setSelectedIndex(row.selected);
        EXPECT_EQ(accessible->text(QAccessible::Value), QString::fromUtf8(row.value)) << row.selected;
        for (int i = 0; i < accessible->childCount(); ++i)
            EXPECT_EQ(accessible->child(i)->state().checked, i == row.checkedChild) << row.selected << " child " << i;
    }
}

} // namespace
