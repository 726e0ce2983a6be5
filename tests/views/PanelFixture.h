#pragma once

#include "OpenedCamera.h"
#include "PanelFinder.h"
#include "ViewTestSupport.h"
#include "support/TestCameras.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <ostream>

// One user action on a panel and the single SET_CUR it must send at once.
struct PanelWrite {
    const char* name;
    std::function<void(QJsonObject&)> change; // the shipped HD webcam's model, changed for the case
    std::function<void(const PanelFinder&)> act;
    const char* property;
    int64_t sent;
    std::function<void(const PanelFinder&)> afterRefresh; // what the panels show once they redrew
};

inline void PrintTo(const PanelWrite& c, std::ostream* os)
{
    *os << c.name;
}

// The shipped HD webcam gives brightness, contrast, saturation and sharpness all 128, and gain,
// focus, pan and tilt all 0. Here every slider's setting has a value no other one has, so a
// slider that shows another setting's value fails.
inline void giveEverySliderItsOwnValue(QJsonObject& model)
{
    using TestCameras::setMember;
    setMember(model, "exposureTime", "current", 300);
    setMember(model, "gain", "current", 17);
    setMember(model, "brightness", "current", 101);
    setMember(model, "contrast", "current", 102);
    setMember(model, "saturation", "current", 103);
    setMember(model, "sharpness", "current", 104);
    setMember(model, "whiteBalance", "current", 4700);
    setMember(model, "zoomAbsolute", "current", 150);
    setMember(model, "panTiltAbsolute", "current", QJsonArray{3 * 3600, -2 * 3600}); // pan, tilt
    setMember(model, "focusAbsolute", "current", 55);
}

// A tab's panels (BasicSettings, AdvancedView) shown over a simulated camera's controller.
template <typename Panels>
class PanelFixture : public ::testing::Test {
protected:
    void open(const std::function<void(QJsonObject&)>& change = {})
    {
        QJsonObject model = TestCameras::hdModel();
        if (change)
            change(model);
        opened = OpenedCamera::open(model);
        ASSERT_TRUE(opened.device && opened.device->controller);
        view = std::make_unique<Panels>(opened.controller());
        view->show();
    }
    PanelFinder find() const { return PanelFinder(view.get()); }

    // The action is written before any refresh ran (no batching, no delay), and the refresh that
    // follows shows the result without writing anything back.
    void expectWrittenAtOnce(const PanelWrite& c)
    {
        open(c.change);
        ASSERT_TRUE(view);
        c.act(find());

        const auto sent = TestCameras::sets(*opened.camera);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].address, TestCameras::address(c.property));
        EXPECT_EQ(sent[0].value, c.sent);
        EXPECT_TRUE(sent[0].accepted);

        viewtest::settle();
        c.afterRefresh(find());
        EXPECT_EQ(TestCameras::sets(*opened.camera).size(), 1u) << "the refresh wrote back";
    }

    OpenedCamera opened;
    std::unique_ptr<Panels> view;
};
