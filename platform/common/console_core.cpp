#include "console_core.h"

#include "platform/section.h"

// The editor redraws the whole screen every frame inside the vertical blank,
// so the common case, a run of printable bytes on one row, is a tight loop of
// cell stores with the cursor in registers. Everything else (line feeds, wrap,
// scroll, escapes, the placeholder) takes the slow path one byte at a time.

#if defined(__GNUC__)
#define CONSOLE_INLINE inline __attribute__((always_inline))
#else
#define CONSOLE_INLINE inline
#endif

namespace {

u16 *map;
int row, col;
// How much of "\x1b[2J" has been seen; such a sequence may span writes.
int esc_matched;

const char CLEAR_SEQUENCE[] = "\x1b[2J";
const int CLEAR_SEQUENCE_LEN = 4;
const unsigned char ESC = 0x1b;

const int WORDS_PER_ROW = CONSOLE_MAP_STRIDE / 2;  // two cells a word

CONSOLE_INLINE bool is_line_feed(unsigned char c)
{
    return c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

IWRAM_CODE void clear(void)
{
    u32 *p = (u32 *)map;
    u32 *const end = p + CONSOLE_HEIGHT * WORDS_PER_ROW;
    do {
        p[0] = 0;
        p[1] = 0;
        p[2] = 0;
        p[3] = 0;
        p += 4;
    } while (p != end);
    row = col = 0;
}

IWRAM_CODE void new_line(void)
{
    col = 0;
    if (row < CONSOLE_HEIGHT - 1) {
        ++row;
        return;
    }
    // Scroll up one row; the bottom row comes in blank.
    u32 *p = (u32 *)map;
    u32 *const last = p + (CONSOLE_HEIGHT - 1) * WORDS_PER_ROW;
    for (; p != last; ++p)
        p[0] = p[WORDS_PER_ROW];
    for (int i = 0; i < WORDS_PER_ROW; ++i)
        last[i] = 0;
}

IWRAM_CODE void put_char(unsigned char c)
{
    if (is_line_feed(c)) {
        new_line();
        return;
    }
    if (col == CONSOLE_WIDTH)
        new_line();
    const unsigned tile = (unsigned)c - CONSOLE_FIRST_CHAR;
    map[row * CONSOLE_MAP_STRIDE + col] =
        (u16)(tile <= CONSOLE_LAST_CHAR - CONSOLE_FIRST_CHAR ? tile : (unsigned)CONSOLE_TILE_PLACEHOLDER);
    ++col;
}

// Not the clear sequence after all: what was held back is text.
IWRAM_CODE void flush_held(void)
{
    const int held = esc_matched;
    esc_matched = 0;
    put_char(ESC);
    for (int k = 1; k < held; ++k)
        put_char((unsigned char)CLEAR_SEQUENCE[k]);
}

// Stores printable bytes from s on the cursor's row until a byte needs the
// slow path, the row is full, or the text ends; returns where it stopped.
CONSOLE_INLINE const unsigned char *put_run(const unsigned char *s, const unsigned char *end)
{
    u16 *const line = map + row * CONSOLE_MAP_STRIDE;
    u16 *const line_end = line + CONSOLE_WIDTH;
    u16 *cell = line + col;
    while (s != end && cell != line_end) {
        const unsigned tile = (unsigned)*s - CONSOLE_FIRST_CHAR;
        if (tile > CONSOLE_LAST_CHAR - CONSOLE_FIRST_CHAR)
            break;
        *cell++ = (u16)tile;
        ++s;
    }
    col = (int)(cell - line);
    return s;
}

}  // namespace

void console_attach(u16 *m)
{
    map = m;
    esc_matched = 0;
    clear();
}

IWRAM_CODE void console_write(const char *text, int n)
{
    const unsigned char *s = (const unsigned char *)text;
    const unsigned char *const end = s + n;
    while (s != end) {
        if (esc_matched == 0) {
            s = put_run(s, end);
            if (s == end)
                break;
        }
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

IWRAM_CODE void console_write_text(const char *text, int n)
{
    if (esc_matched > 0)
        flush_held();
    const unsigned char *s = (const unsigned char *)text;
    const unsigned char *const end = s + n;
    while (s != end) {
        s = put_run(s, end);
        if (s == end)
            break;
        put_char(*s++);
    }
}

int console_row(void)
{
    return row;
}

int console_col(void)
{
    return col;
}
