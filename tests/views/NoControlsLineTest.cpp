#include "support/EventLoop.h"
#include "ViewTestSupport.h"
#include "ViewsFixture.h"

#include "views/SegmentedControl.h"
#include "views/SettingsView.h"

#include <QAbstractButton>
#include <QLabel>

// A camera listed without UVC controls says why in one line under the settings tabs, instead
// of only greying its panels; the line is not there for a camera with controls, nor on the
// preferences tab.

namespace {

struct LineCase {
    const char* name;
    bool uvc;
    int tab;
    const char* expected; // empty: no line shown
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoControlsLine : public ViewsFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(NoControlsLine, SaysWhyTheControlsAreGreyed)
{
    const auto& c = GetParam();
    if (c.uvc) {
        ASSERT_TRUE(addCamera(QStringLiteral("line-1")));
    } else {
        addCameraWithoutUVC(QStringLiteral("line-1"));
    }
    start();
    select(QStringLiteral("line-1"));
    SettingsView view(*manager, *settings);
    view.show();
    view.tabs()->button(c.tab)->click();
    eventloop::settle();

    const QString expected = QString::fromUtf8(c.expected);
    EXPECT_EQ(view.noControlsLine()->isVisible(), !expected.isEmpty());
    if (!expected.isEmpty()) {
        EXPECT_EQ(view.noControlsLine()->text(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, NoControlsLine,
    ::testing::Values(
        LineCase{"notUVCOnBasic", false, 0, "Not a UVC camera: no picture controls."},
        LineCase{"notUVCOnAdvanced", false, 1, "Not a UVC camera: no picture controls."},
        LineCase{"notUVCOnMore", false, 2, "Not a UVC camera: no picture controls."},
        LineCase{"notUVCOnPreferences", false, 3, ""},
        LineCase{"uvcOnBasic", true, 0, ""},
        LineCase{"uvcOnAdvanced", true, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
