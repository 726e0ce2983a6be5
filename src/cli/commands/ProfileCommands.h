#pragma once

#include "cli/CorvaneCtl.h"

// corvanectl profile list|show|save|apply|delete|default: the profiles the application keeps,
// in its defaults store (through the store's update lock, so safe while the application runs).
// The operands have been counted by the dispatch.
class ProfileCommands {
public:
    static int list(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
    static int show(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
    static int save(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
    static int apply(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
    static int remove(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
    static int setDefault(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation);
};
