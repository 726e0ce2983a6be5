#pragma once

#include "cli/CorvaneCtl.h"

// corvanectl get [SETTING...]: each setting with its value, range, default and state.
class GetCommand {
public:
    static int run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
};
