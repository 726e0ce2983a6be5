#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

// Test programs below the views need an event loop for QTimer and queued signals, but no GUI.
int main(int argc, char** argv)
{
    useTestHome();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
