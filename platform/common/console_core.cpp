// The console's cell grid: the cursor, the glyph of each byte, line feeds,
// wrap, scroll and clear.
//
// On the console the map is VRAM and the editor redraws its whole screen
// every frame inside the vertical blank, so the paths that run per character
// are kept short: the cursor lives in registers for a whole write, and a
// printable byte costs a test and one store.
#include "console_core.h"

namespace {

#if defined(__GNUC__)
#define CONSOLE_ALWAYS_INLINE inline __attribute__((always_inline))
#define CONSOLE_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define CONSOLE_ALWAYS_INLINE inline
#define CONSOLE_UNLIKELY(x) (x)
#endif

typedef u32 map_word
#if defined(__GNUC__)
    __attribute__((may_alias))
#endif
    ;
const int MAP_WORDS = CONSOLE_HEIGHT * CONSOLE_MAP_STRIDE / 2;  // two cells a word
const int ROW_WORDS = CONSOLE_MAP_STRIDE / 2;

// Blanks and moves words of the map, a multiple of eight. On the console
// they are load and store multiples: VRAM takes a burst of words in half the
// time of single stores, and the editor clears the screen every frame (the
// compiler makes library calls of the plain loops).
CONSOLE_ALWAYS_INLINE void fill_zero(map_word *p, map_word *end)
{
#if defined(__arm__)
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
    while (p != end)
        *p++ = 0;
#endif
}

// Moves the words from src to end down to dst (dst below src).
CONSOLE_ALWAYS_INLINE void move_down(map_word *dst, const map_word *src, const map_word *end)
{
#if defined(__arm__)
    __asm__ volatile(
        "1:\n\t"
        "ldmia %1!, {r2-r5}\n\t"
        "stmia %0!, {r2-r5}\n\t"
        "ldmia %1!, {r2-r5}\n\t"
        "stmia %0!, {r2-r5}\n\t"
        "cmp %1, %2\n\t"
        "blo 1b"
        : "+r"(dst), "+r"(src)
        : "r"(end)
        : "r2", "r3", "r4", "r5", "cc", "memory");
#else
    while (src != end)
        *dst++ = *src++;
#endif
}

const unsigned char ESC = 0x1b;
const unsigned char CONVERSION = '%';
const unsigned char FIRST_LINE_FEED = '\n', LAST_LINE_FEED = '\r';  // 10, 11, 12, 13

struct Grid {
    u16 *map;
    u16 *cell;     // where the next glyph goes
    u16 *row_end;  // just past the cursor row's last visible cell
    int row;
};
Grid grid;

CONSOLE_ALWAYS_INLINE u16 glyph_entry(unsigned c)
{
    return (u16)((c & (CONSOLE_GLYPH_TILES - 1)) | (c >> 5) << CONSOLE_BANK_SHIFT);
}

CONSOLE_ALWAYS_INLINE bool is_printable(unsigned c)
{
    return c - CONSOLE_FIRST_CHAR <= (unsigned)(CONSOLE_LAST_CHAR - CONSOLE_FIRST_CHAR);
}

CONSOLE_ALWAYS_INLINE map_word *map_words(void)
{
    return (map_word *)grid.map;
}

// To column 0 of the next row; below the last row everything moves up one
// row and the bottom row comes in blank.
IWRAM_CODE void new_line(void)
{
    if (grid.row < CONSOLE_HEIGHT - 1) {
        ++grid.row;
        grid.row_end += CONSOLE_MAP_STRIDE;
    } else {
        map_word *const map = map_words();
        map_word *const last_row = map + MAP_WORDS - ROW_WORDS;
        move_down(map, map + ROW_WORDS, map + MAP_WORDS);
        fill_zero(last_row, map + MAP_WORDS);
    }
    grid.cell = grid.row_end - CONSOLE_WIDTH;
}

// Everything but a printable byte on a row with room: the slow path.
IWRAM_CODE void put_special(unsigned c)
{
    if (c - FIRST_LINE_FEED <= (unsigned)(LAST_LINE_FEED - FIRST_LINE_FEED)) {
        new_line();
        return;
    }
    // A glyph on a full row goes to the next one first.
    if (grid.cell == grid.row_end)
        new_line();
    *grid.cell++ = glyph_entry(is_printable(c) ? c : (unsigned)CONSOLE_PLACEHOLDER_CHAR);
}

// The write loop: printable bytes on a row with room are the fast path;
// each other way out is its own unlikely branch, so the compiler keeps the
// loop to a load, the tests and a store. In a format '%' and ESC end the text
// as well as the NUL.
CONSOLE_ALWAYS_INLINE const unsigned char *put(const unsigned char *s, bool format)
{
    u16 *cell = grid.cell;
    u16 *row_end = grid.row_end;
    for (;; ++s) {
        const unsigned c = *s;
        if (CONSOLE_UNLIKELY(!is_printable(c)))
            goto special;
        if (format && CONSOLE_UNLIKELY(c == CONVERSION))
            break;
        if (CONSOLE_UNLIKELY(cell == row_end))
            goto special;
        *cell++ = glyph_entry(c);
        continue;
    special:
        if (c == 0 || (format && c == ESC))
            break;
        grid.cell = cell;
        put_special(c);
        cell = grid.cell;
        row_end = grid.row_end;
    }
    grid.cell = cell;
    return s;
}

}  // namespace

void console_attach(u16 *map)
{
    grid.map = map;
    console_clear();
}

IWRAM_CODE void console_clear(void)
{
    fill_zero(map_words(), map_words() + MAP_WORDS);
    grid.row = 0;
    grid.cell = grid.map;
    grid.row_end = grid.map + CONSOLE_WIDTH;
}

IWRAM_CODE const char *console_put_text(const char *s)
{
    return (const char *)put((const unsigned char *)s, false);
}

IWRAM_CODE const char *console_put_format(const char *s)
{
    return (const char *)put((const unsigned char *)s, true);
}

int console_glyph_at(int row, int col)
{
    const unsigned entry = grid.map[row * CONSOLE_MAP_STRIDE + col];
    if (entry == 0)
        return ' ';
    const unsigned c = (entry >> CONSOLE_BANK_SHIFT) << 5 | (entry & (CONSOLE_GLYPH_TILES - 1));
    if (glyph_entry(c) != entry || c < CONSOLE_FIRST_CHAR || c > CONSOLE_PLACEHOLDER_CHAR)
        return -1;
    return (int)c;
}

int console_row(void)
{
    return grid.row;
}

int console_col(void)
{
    return (int)(grid.cell - (grid.row_end - CONSOLE_WIDTH));
}
