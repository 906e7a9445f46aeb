// What a loader may leave running or set before it starts the image: a flash
// cart's menu fades with the blend registers, and may leave DMA channels and
// timers going. The console set-up writes only the registers it uses, so the
// rest are put back to their reset values here, before anything else runs.
#include "platform/types.h"

// Display effects (hardware manual: LCD I/O, windows, mosaic, blending).
#define REG_WININ (*(vu16 *)0x04000048)
#define REG_WINOUT (*(vu16 *)0x0400004A)
#define REG_MOSAIC (*(vu16 *)0x0400004C)
#define REG_BLDCNT (*(vu16 *)0x04000050)
#define REG_BLDALPHA (*(vu16 *)0x04000052)
#define REG_BLDY (*(vu16 *)0x04000054)
// Control halves of DMA 0-2 and timers 0-3: 0 stops each. DMA 3 is the
// start-up code's own, for its copy right after this.
#define REG_DMA0CNT_H (*(vu16 *)0x040000BA)
#define REG_DMA1CNT_H (*(vu16 *)0x040000C6)
#define REG_DMA2CNT_H (*(vu16 *)0x040000D2)
#define REG_TM0CNT_H (*(vu16 *)0x04000102)
#define REG_TM1CNT_H (*(vu16 *)0x04000106)
#define REG_TM2CNT_H (*(vu16 *)0x0400010A)
#define REG_TM3CNT_H (*(vu16 *)0x0400010E)

// Called by crt0.s before memory is set up: it uses no data.
extern "C" void reset_loader_state(void)
{
    REG_DMA0CNT_H = 0;
    REG_DMA1CNT_H = 0;
    REG_DMA2CNT_H = 0;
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
}
