// What the host's platform calls leave to others. Each call does the
// stand-in's own part (consoleDemoInit attaches the console to the map below)
// and then tells the hooks plugged in here. The host has no display and no
// interrupts, so what a call means beyond that (a log, the end of a frame,
// the end of a run) is the hooks' business.
#pragma once

#include "platform/types.h"

namespace host {

class PlatformHooks {
public:
    virtual void irq_init() = 0;
    virtual void irq_enable(int mask) = 0;
    virtual void console_init() = 0;
    // VBlankIntrWait: the frame's work is done.
    virtual void vblank_wait() = 0;
    // cart_wait (registers.h): the console would spend these cycles here.
    virtual void cart_wait(u32 cycles) = 0;

protected:
    ~PlatformHooks() = default;
};

// From now on the calls tell hooks (null: they do only their own part).
void plug_platform_hooks(PlatformHooks *hooks);

}  // namespace host
