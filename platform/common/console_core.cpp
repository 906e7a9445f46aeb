#include "console_core.h"

#include "platform/section.h"

namespace {

u16 *map;
int row, col;
// How much of "\x1b[2J" has been seen; such a sequence may span writes.
int esc_matched;

const char CLEAR_SEQUENCE[] = "\x1b[2J";
const int CLEAR_SEQUENCE_LEN = 4;

inline bool is_line_feed(unsigned char c)
{
    return c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

IWRAM_CODE void clear(void)
{
    u32 *p = (u32 *)map;
    for (int i = 0; i < CONSOLE_HEIGHT * CONSOLE_MAP_STRIDE / 2; ++i)
        p[i] = 0;  // two blank cells a word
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
    const int words_per_row = CONSOLE_MAP_STRIDE / 2;
    for (int i = 0; i < (CONSOLE_HEIGHT - 1) * words_per_row; ++i)
        p[i] = p[i + words_per_row];
    for (int i = (CONSOLE_HEIGHT - 1) * words_per_row; i < CONSOLE_HEIGHT * words_per_row; ++i)
        p[i] = 0;
}

IWRAM_CODE void put_glyph(unsigned char c)
{
    if (col == CONSOLE_WIDTH)
        new_line();
    const u16 tile = (c >= CONSOLE_FIRST_CHAR && c <= CONSOLE_LAST_CHAR)
                         ? (u16)(c - CONSOLE_FIRST_CHAR)
                         : (u16)CONSOLE_TILE_PLACEHOLDER;
    map[row * CONSOLE_MAP_STRIDE + col] = tile;
    ++col;
}

IWRAM_CODE void put_char(unsigned char c)
{
    if (is_line_feed(c))
        new_line();
    else
        put_glyph(c);
}

// Not the clear sequence after all: what was held back is text.
IWRAM_CODE void flush_held(void)
{
    const int held = esc_matched;
    if (held == 0)
        return;
    esc_matched = 0;
    put_glyph(0x1b);
    for (int k = 1; k < held; ++k)
        put_char((unsigned char)CLEAR_SEQUENCE[k]);
}

}  // namespace

void console_attach(u16 *m)
{
    map = m;
    esc_matched = 0;
    clear();
}

IWRAM_CODE void console_write(const char *s, int n)
{
    for (int i = 0; i < n; ++i) {
        const unsigned char c = (unsigned char)s[i];
        if (esc_matched > 0 || c == 0x1b) {
            if (c == (unsigned char)CLEAR_SEQUENCE[esc_matched]) {
                if (++esc_matched == CLEAR_SEQUENCE_LEN) {
                    esc_matched = 0;
                    clear();
                }
                continue;
            }
            flush_held();
            --i;  // look at this byte again on its own
            continue;
        }
        put_char(c);
    }
}

IWRAM_CODE void console_write_text(const char *s, int n)
{
    flush_held();
    for (int i = 0; i < n; ++i)
        put_char((unsigned char)s[i]);
}

int console_row(void)
{
    return row;
}

int console_col(void)
{
    return col;
}
