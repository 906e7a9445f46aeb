// The DS's clock on the ARM9: the ARM7's words taken off the IPC FIFO once a
// frame (ds_clock_ipc.h) and put together by ds_clock_take_word, the reading
// decoded and checked by ds_clock_decode, and dsClockGet, which hands the
// frame's reading to the program.
#include "../common/ds_clock.h"
#include "ds_clock_ipc.h"
#include "ds_platform.h"
#include "registers.h"

#include "platform/ds_clock.h"  // the declaration the program sees

namespace {

// A reading counts for the frame it came in and the next, so one frame whose
// work ran long (the ARM7 then skips a reading, as the FIFO is not empty)
// does not blank the clock; an older one is stale.
enum { READING_MAX_AGE_FRAMES = 1 };

struct Feed {
    DsClockWords words;  // the reading coming in
    u8 datetime[DS_CLOCK_DATETIME_LEN];
    bool decoded;  // datetime holds the last whole reading, decoded
    unsigned age;  // frames since that reading came in
};
Feed feed;

}  // namespace

IWRAM_CODE const u8 *ds_clock_feed(void)
{
    bool fresh = false;
    // Bounded: the ARM7 sends a reading only into an empty FIFO, so this
    // takes at most its 16 words and then finds it empty.
    while (!(REG_IPCFIFOCNT & IPCFIFOCNT_RECV_EMPTY)) {
        if (ds_clock_take_word(feed.words, REG_IPCFIFORECV)) {
            fresh = true;
            feed.decoded = ds_clock_decode(feed.words.raw, feed.datetime);
        }
    }
    if (REG_IPCFIFOCNT & IPCFIFOCNT_ERROR)
        REG_IPCFIFOCNT = (u16)(REG_IPCFIFOCNT | IPCFIFOCNT_ERROR);
    if (fresh)
        feed.age = 0;
    else if (feed.age <= READING_MAX_AGE_FRAMES)
        ++feed.age;
    return feed.decoded && feed.age <= READING_MAX_AGE_FRAMES ? feed.datetime : nullptr;
}

bool dsClockGet(u8 *datetime)
{
    if (!feed.decoded || feed.age > READING_MAX_AGE_FRAMES)
        return false;
    for (int i = 0; i < DS_CLOCK_DATETIME_LEN; ++i)
        datetime[i] = feed.datetime[i];
    return true;
}
