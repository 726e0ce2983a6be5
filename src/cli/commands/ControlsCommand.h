#pragma once

#include "cli/CorvaneCtl.h"

// corvanectl controls: the camera's further controls (beyond the fifteen settings) in the order
// the window lists them: a table, --json (an array of ControlText::toJson objects), or --names
// (one line per control: its name, then the values `set` takes by name), which the shell
// completion reads.
class ControlsCommand {
public:
    static int run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
};
