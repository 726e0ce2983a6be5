#pragma once

#include "cli/CorvaneCtl.h"

// corvanectl get [NAME...]: each setting (all of them when none is named) or further control of
// the camera with its value, range, default and state; --json puts the settings under
// "settings" and the further controls, as `controls --json` gives them, under "controls".
class GetCommand {
public:
    static int run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
};
