#include "app/ApplicationMain.h"
#include "driver/TestCommandChannel.h"
#include "views/AppDelegate.h"

// Corvane exactly as shipped, plus the command channel on standard input through which the
// whole-program tests drive the window. Built only with the tests; never installed.
int main(int argc, char** argv)
{
    return runApplication(argc, argv, [](AppDelegate& delegate) {
        // Owned by the delegate, so it goes before the application object does.
        new TestCommandChannel(delegate, &delegate);
    });
}
