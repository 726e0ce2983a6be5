#pragma once

#include <functional>

class AppDelegate;

// Everything Corvane's main() does: the application object, the command line (--simulate), the
// name on the session bus, the camera discovery, and the delegate's launch. `afterLaunch` runs
// once the delegate has finished launching; the shipped program passes nothing, while a test
// build of the same program attaches its driver there, so the program users run carries no test
// hook at all.
int runApplication(int argc, char** argv, const std::function<void(AppDelegate&)>& afterLaunch = {});
