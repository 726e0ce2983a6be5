#pragma once

#include "cli/CorvaneCtl.h"

// corvanectl set SETTING=VALUE...: checks every assignment, then sends them in the
// controller's order and answers what the camera accepted.
class SetCommand {
public:
    static int run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
};
