// What a loader may leave running or set before it starts the image: a flash
// cart's menu fades with the blend registers, may leave DMA channels and
// timers going or a tone playing, and often leaves faster cartridge wait
// states (0x4317) that would shorten every access to the clock's port. The
// sound is switched off as a whole (master enable). The console set-up writes
// only the registers it uses, so the rest are put back to their reset values
// here, before anything else runs.
#include "registers.h"

// Called by crt0.s before memory is set up: it uses no data. DMA 3 is
// stopped too, before start-up's copy reuses it: a channel's new settings
// take only when its enable bit goes from 0 to 1, so a channel the loader
// left enabled (repeating at each horizontal blank, say) would not make the
// copy.
extern "C" void reset_loader_state(void)
{
    REG_DMA0CNT_H = 0;
    REG_DMA1CNT_H = 0;
    REG_DMA2CNT_H = 0;
    REG_DMA3CNT_H = 0;
    REG_TM0CNT_H = 0;
    REG_TM1CNT_H = 0;
    REG_TM2CNT_H = 0;
    REG_TM3CNT_H = 0;
    REG_BLDCNT = 0;
    REG_BLDALPHA = 0;
    REG_BLDY = 0;
    REG_MOSAIC = 0;
    REG_WININ = 0;
    REG_WINOUT = 0;
    REG_WAITCNT = 0;
    REG_SOUNDCNT_X = 0;
}
