// The console's cells: the slow path of the write loop in console_writer.h
// (line feeds, wrap, scroll, clear) and the public writes built on it.
#include "console_core.h"

#include "console_writer.h"

namespace console_writer {

u16 *map;
u16 *cursor;
u16 *line_end;
int row;
int esc_matched;

namespace {

const int WORDS_PER_ROW = CONSOLE_MAP_STRIDE / 2;  // two cells a word

CONSOLE_INLINE bool is_line_feed(unsigned char c)
{
    return c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

IWRAM_CODE void new_line(void)
{
    if (row < CONSOLE_HEIGHT - 1) {
        ++row;
        line_end += CONSOLE_MAP_STRIDE;
    } else {
        // Scroll up one row; the bottom row comes in blank.
        u32 *p = (u32 *)map;
        u32 *const last = p + (CONSOLE_HEIGHT - 1) * WORDS_PER_ROW;
        for (; p != last; ++p)
            p[0] = p[WORDS_PER_ROW];
        for (int i = 0; i < WORDS_PER_ROW; ++i)
            last[i] = 0;
    }
    cursor = line_end - CONSOLE_WIDTH;
}

}  // namespace

IWRAM_CODE void clear(void)
{
    u32 *p = (u32 *)map;
    u32 *const end = p + CONSOLE_HEIGHT * WORDS_PER_ROW;
#if defined(__arm__)
    // Eight words a store-multiple: VRAM takes a burst in about half the
    // time of single stores, and the editor clears every frame.
    __asm__ volatile(
        "mov r2, #0\n\t"
        "mov r3, #0\n\t"
        "mov r4, #0\n\t"
        "mov r5, #0\n"
        "1:\n\t"
        "stmia %0!, {r2-r5}\n\t"
        "stmia %0!, {r2-r5}\n\t"
        "cmp %0, %1\n\t"
        "blo 1b"
        : "+r"(p)
        : "r"(end)
        : "r2", "r3", "r4", "r5", "cc", "memory");
#else
    for (; p != end; ++p)
        *p = 0;
#endif
    row = 0;
    cursor = map;
    line_end = map + CONSOLE_WIDTH;
}

IWRAM_CODE void put_char(unsigned char c)
{
    if (is_line_feed(c)) {
        new_line();
        return;
    }
    if (cursor == line_end)
        new_line();
    const unsigned tile = (unsigned)c - CONSOLE_FIRST_CHAR;
    *cursor++ = (u16)(tile <= CONSOLE_LAST_CHAR - CONSOLE_FIRST_CHAR ? tile
                                                                    : (unsigned)CONSOLE_TILE_PLACEHOLDER);
}

IWRAM_CODE void flush_held(void)
{
    const int held = esc_matched;
    esc_matched = 0;
    put_char(ESC);
    for (int k = 1; k < held; ++k)
        put_char((unsigned char)CLEAR_SEQUENCE[k]);
}

}  // namespace console_writer

using namespace console_writer;

void console_attach(u16 *m)
{
    map = m;
    esc_matched = 0;
    clear();
}

IWRAM_CODE void console_write(const char *text, int n)
{
    const unsigned char *s = (const unsigned char *)text;
    write_with_escapes<STOP_AT_LENGTH>(s, s + n);
}

IWRAM_CODE void console_write_text(const char *text, int n)
{
    const unsigned char *s = (const unsigned char *)text;
    write_text<STOP_AT_LENGTH>(s, s + n);
}

int console_row(void)
{
    return row;
}

int console_col(void)
{
    return (int)(cursor - (line_end - CONSOLE_WIDTH));
}
