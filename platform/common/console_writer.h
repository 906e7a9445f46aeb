// The console's write loop, inline. console_core.cpp builds its writes from
// it, and iprintf (format.cpp) runs it in place, so that the runs and fields
// of a format reach the map without a call and a cursor reload each: the
// editor redraws the whole screen every frame inside the vertical blank.
//
// The common case, printable bytes on one row, is a tight loop of cell stores
// with the cursor in registers. Everything else (line feeds, wrap, scroll,
// escapes, the placeholder) goes to the slow path one byte at a time.
#pragma once

#include "console_core.h"
#include "platform/section.h"

#if defined(__GNUC__)
#define CONSOLE_INLINE inline __attribute__((always_inline))
#define CONSOLE_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define CONSOLE_INLINE inline
#define CONSOLE_UNLIKELY(x) (x)
#endif

namespace console_writer {

extern u16 *map;
// The cursor as the write loop wants it: the next cell, and the end of the
// row's visible cells.
extern u16 *cursor;
extern u16 *line_end;
extern int row;
// How much of "\x1b[2J" has been seen; such a sequence may span writes.
extern int esc_matched;

inline constexpr char CLEAR_SEQUENCE[] = "\x1b[2J";
const int CLEAR_SEQUENCE_LEN = 4;
const unsigned char ESC = 0x1b;
const unsigned char CONVERSION = '%';

// The slow path (console_core.cpp).
IWRAM_CODE void clear(void);
IWRAM_CODE void put_char(unsigned char c);
// Not the clear sequence after all: what was held back is drawn as text.
IWRAM_CODE void flush_held(void);

// Where a write ends: after a byte count, at a NUL, or at a NUL or the next
// conversion of a format.
enum Stop { STOP_AT_LENGTH, STOP_AT_NUL, STOP_AT_FORMAT };

// Stores printable bytes from s on the cursor's row until a byte needs the
// slow path, the row is full, or the write's end; returns where it stopped.
template <Stop stop>
CONSOLE_INLINE const unsigned char *put_run(const unsigned char *s, const unsigned char *end)
{
    u16 *cell = cursor;
    u16 *const limit = line_end;
    // Each way out is its own unlikely branch; the compiler is told not to
    // merge them into one flag test, which makes the loop a third longer.
    for (;;) {
        if (stop == STOP_AT_LENGTH && CONSOLE_UNLIKELY(s == end))
            break;
        const unsigned c = *s;
        const unsigned tile = c - CONSOLE_FIRST_CHAR;
        // NUL, line feeds and ESC fall out here with every other non-glyph.
        if (CONSOLE_UNLIKELY(tile > CONSOLE_LAST_CHAR - CONSOLE_FIRST_CHAR))
            break;
        if (stop == STOP_AT_FORMAT && CONSOLE_UNLIKELY(c == CONVERSION))
            break;
        if (CONSOLE_UNLIKELY(cell == limit))
            break;
        *cell++ = (u16)tile;
        ++s;
    }
    cursor = cell;
    return s;
}

template <Stop stop>
CONSOLE_INLINE bool at_end(const unsigned char *s, const unsigned char *end)
{
    if (stop == STOP_AT_LENGTH)
        return s == end;
    return *s == 0 || (stop == STOP_AT_FORMAT && *s == CONVERSION);
}

// The program's own texts: the clear sequence is obeyed. Returns where the
// write stopped.
template <Stop stop>
CONSOLE_INLINE const unsigned char *write_with_escapes(const unsigned char *s, const unsigned char *end)
{
    for (;;) {
        if (esc_matched == 0)
            s = put_run<stop>(s, end);
        if (at_end<stop>(s, end))
            return s;
        const unsigned char c = *s;
        if (esc_matched > 0 || c == ESC) {
            if (c == (unsigned char)CLEAR_SEQUENCE[esc_matched]) {
                ++s;
                if (++esc_matched == CLEAR_SEQUENCE_LEN) {
                    esc_matched = 0;
                    clear();
                }
                continue;
            }
            // This byte is looked at again once the held bytes are out.
            flush_held();
            continue;
        }
        put_char(c);
        ++s;
    }
}

// Arguments: every byte is drawn or moves the cursor. Returns where the
// write stopped.
template <Stop stop>
CONSOLE_INLINE const unsigned char *write_text(const unsigned char *s, const unsigned char *end)
{
    if (esc_matched > 0)
        flush_held();
    for (;;) {
        s = put_run<stop>(s, end);
        if (at_end<stop>(s, end))
            return s;
        put_char(*s++);
    }
}

}  // namespace console_writer
