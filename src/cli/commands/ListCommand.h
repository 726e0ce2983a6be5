#pragma once

#include "cli/CorvaneCtl.h"

// corvanectl list: the cameras, one line (or JSON object) each, as describe() gives them.
class ListCommand {
public:
    static int run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
};
