#include "OpenedCamera.h"
#include "ViewTestSupport.h"
#include "MoreControlsSample.h"
#include "support/TestCameras.h"

#include "model/DevicesManager.h"
#include "views/DisabledMoreView.h"
#include "views/MoreControlRow.h"
#include "controls/ControlSet.h"
#include "views/MoreView.h"
#include "views/SegmentedControl.h"
#include "views/ValueSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

// The "More" tab over a simulated camera whose controller holds one further control of every
// type: the widget each type gets, controls an automatic mode holds, a change reaching the
// control on the camera's I/O thread, and refreshes that never write nor move a held slider.

namespace {

class MoreViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        opened = OpenedCamera::open(TestCameras::hdModel());
        ASSERT_TRUE(opened.device && opened.device->controller);
    }
    void TearDown() override
    {
        view.reset();
        viewtest::settle();
    }

    // One control of every type; hue held by hueAuto (on).
    void everyType()
    {
        fakes = everyTypeSample();
        hueAuto = fake("hueAuto");
        hue = fake("hue");
        // As the read tick leaves it: the automatic mode on marks hue inactive.
        opened.controller().setMoreControls(fakes.set());
        opened.controller().readValues();
        viewtest::settle();
        show();
    }
    std::shared_ptr<FakeCameraControl> fake(const char* name) const
    {
        for (const auto& control : fakes.controls) {
            if (control->name() == QLatin1StringView(name))
                return control;
        }
        return nullptr;
    }
    // Automatic hue off, as the camera then reports it.
    void freeHue()
    {
        hueAuto->held = 0;
        opened.controller().morePasses()->readAll();
        opened.controller().readValues();
        viewtest::settle();
        emit opened.controller().objectWillChange();
        viewtest::settle();
        ASSERT_TRUE(row("hue")->isEnabled());
        fakes.log->writes.clear();
    }
    void show()
    {
        view = std::make_unique<MoreView>(opened.controller());
        view->show();
        viewtest::settle();
    }
    MoreControlRow* row(const char* name) const
    {
        for (MoreControlRow* r : view->rows()) {
            if (r->control()->name() == QLatin1StringView(name))
                return r;
        }
        ADD_FAILURE() << "no row for " << name;
        return nullptr;
    }
    template <typename W>
    W* widgetOf(const char* name) const
    {
        MoreControlRow* r = row(name);
        return r ? r->findChild<W*>() : nullptr;
    }

    OpenedCamera opened;
    FakeControlSet fakes;
    std::shared_ptr<FakeCameraControl> hueAuto, hue;
    std::unique_ptr<MoreView> view;
};

TEST_F(MoreViewTest, EveryTypeGetsItsWidgetUnderItsGroup)
{
    everyType();
    ASSERT_EQ(view->rows().size(), 12);
    EXPECT_EQ(view->emptyLine(), nullptr);

    QStringList titles;
    for (QGroupBox* box : viewtest::visibleInOrder<QGroupBox>(view.get()))
        titles << box->title();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Image"), QStringLiteral("Logitech"),
                                   QStringLiteral("Codec Controls"), QStringLiteral("Camera")}));

    EXPECT_TRUE(widgetOf<ValueSlider>("hue"));
    auto* sw = widgetOf<QCheckBox>("hueAuto");
    ASSERT_TRUE(sw);
    EXPECT_TRUE(sw->isChecked());
    auto* menu = widgetOf<QComboBox>("logitech/led-mode");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->currentText(), QStringLiteral("Blink"));
    EXPECT_EQ(widgetOf<QComboBox>("v4l2/bitrate")->currentText(), QLocale().toString(2000));
    EXPECT_TRUE(widgetOf<QPushButton>("v4l2/reset"));
    EXPECT_EQ(row("zoomRelative")->findChildren<QToolButton*>().size(), 2);
    auto* speed = widgetOf<QComboBox>("zoomRelative");
    ASSERT_TRUE(speed);
    ASSERT_EQ(speed->count(), 5) << "every speed from the slowest to the fastest";
    EXPECT_EQ(speed->itemData(0).toLongLong(), 1);
    EXPECT_EQ(speed->itemData(4).toLongLong(), 5);
    const auto bits = row("v4l2/flags")->findChildren<QCheckBox*>();
    ASSERT_EQ(bits.size(), 2) << "one box per settable bit";
    EXPECT_FALSE(bits[0]->isChecked());
    EXPECT_TRUE(bits[1]->isChecked());
    auto* wide = widgetOf<QLineEdit>("v4l2/wide");
    ASSERT_TRUE(wide) << "a range a slider cannot hold is typed";
    EXPECT_EQ(wide->text(), QLocale().toString(qlonglong{1} << 33));
    EXPECT_FALSE(row("v4l2/wide")->findChild<ValueSlider*>());
    EXPECT_EQ(widgetOf<QLabel>("v4l2/serial") ? row("v4l2/serial")->findChildren<QLabel*>().last()->text() : QString(),
              QStringLiteral("SN-0042"));
    EXPECT_EQ(row("analogLockStatus")->findChildren<QLabel*>().last()->text(), QLocale().toString(1));
    auto* station = widgetOf<QLineEdit>("v4l2/station");
    ASSERT_TRUE(station) << "a text the driver lets change is typed";
    EXPECT_EQ(station->text(), QStringLiteral("Home"));

    // Every input has a name a screen reader reads, and the label leads to it.
    for (MoreControlRow* r : view->rows()) {
        ASSERT_TRUE(r->input()) << r->control()->name().toStdString();
        const QString name = r->input()->accessibleName().isEmpty() ? r->label() : r->input()->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << r->control()->name().toStdString();
    }
    // Showing all this wrote nothing.
    EXPECT_TRUE(fakes.log->taken().isEmpty());
}

TEST_F(MoreViewTest, AHeldControlIsDisabledWithTheModeNamedAndFreedWhenTheModeGoesOff)
{
    everyType();
    MoreControlRow* held = row("hue");
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->isEnabled());
    EXPECT_TRUE(held->toolTip().contains(QLatin1StringView("Hue, Auto"))) << held->toolTip().toStdString();
    MoreControlRow* busy = row("v4l2/grabbed");
    EXPECT_FALSE(busy->isEnabled());
    EXPECT_FALSE(busy->toolTip().isEmpty());
    // A reading stays readable.
    EXPECT_TRUE(row("analogLockStatus")->isEnabled());

    widgetOf<QCheckBox>("hueAuto")->click();
    viewtest::settle();
    EXPECT_EQ(fakes.log->taken(), QStringList{QStringLiteral("hueAuto=0")});
    EXPECT_TRUE(held->isEnabled());
    EXPECT_TRUE(held->toolTip().isEmpty());
}

TEST_F(MoreViewTest, ChangesReachTheControlOnTheCameraThreadCoalesced)
{
    everyType();
    freeHue();
    auto* slider = widgetOf<ValueSlider>("hue");
    ASSERT_TRUE(slider);
    ASSERT_TRUE(row("hue")->isEnabled());

    // The camera is busy with an earlier request while the user drags.
    std::atomic<bool> release{false};
    opened.device->io->submit([&release] {
        while (!release)
            std::this_thread::yield();
    });
    slider->setSliderDown(true);
    for (int v = 41; v <= 60; ++v)
        slider->setValue(v);
    widgetOf<QComboBox>("logitech/led-mode")->activated(0);
    widgetOf<QComboBox>("zoomRelative")->setCurrentIndex(2);
    auto* up = row("zoomRelative")->findChildren<QToolButton*>().last();
    up->pressed();
    up->released();
    widgetOf<QPushButton>("v4l2/reset")->click();
    release = true;
    viewtest::settle();

    EXPECT_EQ(fakes.log->taken(),
              (QStringList{QStringLiteral("hue=60"), QStringLiteral("logitech/led-mode=0"),
                           QStringLiteral("zoomRelative=3"), QStringLiteral("zoomRelative=0"),
                           QStringLiteral("v4l2/reset=1")}));
    EXPECT_EQ(hue->held, 60);
    slider->setSliderDown(false);
}

TEST_F(MoreViewTest, ARefreshDuringADragNeitherWritesNorMovesTheHandle)
{
    everyType();
    freeHue();
    auto* slider = widgetOf<ValueSlider>("hue");
    ASSERT_TRUE(slider);

    slider->setSliderDown(true);
    slider->setValue(70);
    viewtest::settle();
    ASSERT_EQ(hue->held, 70);
    // The camera changes the value by itself and the read tick announces it mid-drag.
    hue->held = 10;
    hue->read();
    emit opened.controller().objectWillChange();
    viewtest::settle();
    EXPECT_EQ(slider->value(), 70) << "the handle stays in the user's hand";
    EXPECT_EQ(fakes.log->taken(), QStringList{QStringLiteral("hue=70")}) << "the refresh wrote back";

    // Let go: the camera's value shows.
    slider->setSliderDown(false);
    hue->read();
    emit opened.controller().objectWillChange();
    viewtest::settle();
    EXPECT_EQ(slider->value(), 10);
}

// The driver counts a text's length in bytes: one that does not fit is kept in the field, not sent;
// one that fits is sent on Return, and the field then shows what the camera holds.
TEST_F(MoreViewTest, ATextIsSentOnReturnOnlyWithinTheLengthTheDriverTakes)
{
    everyType();
    auto* field = widgetOf<QLineEdit>("v4l2/station");
    ASSERT_TRUE(field);
    struct Row {
        const char* typed;
        bool sent;
    };
    for (const Row& r : {Row{"X", false}, Row{"\u00c4\u00c4\u00c4\u00c4\u00c4", false}, Row{"Studio", true}}) {
        const QString typed = QString::fromUtf8(r.typed);
        SCOPED_TRACE(typed.toStdString());
        fakes.log->writes.clear();
        field->setFocus();
        field->setText(typed);
        field->setModified(true);
        emit field->returnPressed();
        viewtest::settle();
        EXPECT_EQ(fakes.log->taken(), r.sent ? QStringList{QStringLiteral("v4l2/station='%1'").arg(typed)} : QStringList{});
        EXPECT_EQ(field->text(), typed) << "the field keeps what was typed";
        EXPECT_EQ(field->toolTip().isEmpty(), r.sent) << "a text that does not fit says how long it may be";
    }
    EXPECT_EQ(fake("v4l2/station")->text(), QStringLiteral("Studio"));
}

TEST_F(MoreViewTest, ACameraWithoutFurtherControlsSaysSo)
{
    // The simulated HD camera has further controls of its own (hue, gamma, ...): a camera without
    // any is one whose set is empty.
    opened.controller().setMoreControls(std::make_shared<ControlSet>());
    show();
    EXPECT_TRUE(view->rows().isEmpty());
    ASSERT_TRUE(view->emptyLine());
    EXPECT_FALSE(view->emptyLine()->text().isEmpty());

    DisabledMoreView disabled;
    EXPECT_FALSE(disabled.isEnabled());
}

TEST_F(MoreViewTest, MnemonicsAreDistinctAndNeverTheCameraPickers)
{
    everyType();
    QSet<QChar> seen;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        const QString text = label->text();
        const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
        if (at < 0)
            continue;
        const QChar key = text[at + 1].toLower();
        EXPECT_NE(key, QLatin1Char('c'));
        EXPECT_FALSE(seen.contains(key)) << text.toStdString();
        seen.insert(key);
        EXPECT_TRUE(label->buddy()) << text.toStdString();
    }
    EXPECT_GE(seen.size(), 5);
}

} // namespace
