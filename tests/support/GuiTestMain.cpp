#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <QApplication>

// Widget tests run on the offscreen platform unless the caller chose one (e.g. xcb under Xvfb);
// test discovery also runs this binary, on machines without a display.
int main(int argc, char** argv)
{
    useTestHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
