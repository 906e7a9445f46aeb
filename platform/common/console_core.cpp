// The console's cell grid: the cursor, the glyph of each byte, line feeds,
// wrap, scroll and clear; and iprintf's walk over a format, which writes the
// format's own text and, for each conversion, the field format_field makes.
//
// On the console the map is VRAM and the editor clears and redraws its whole
// screen, about 230 characters, every frame inside the vertical blank: the
// paths that run per character or per row are kept short, and each says why.
#include "console_core.h"
#include "format.h"

namespace {

typedef u32 map_word
#if defined(__GNUC__)
    __attribute__((may_alias))
#endif
    ;
const int ROW_WORDS = CONSOLE_MAP_STRIDE / 2;  // two cells a word
const int BLOCK_WORDS = 8, BLOCK_CELLS = 2 * BLOCK_WORDS;  // what fill_zero takes
const int SCROLL_PIXELS_PER_ROW = 8;

// Blanks words of the map, a multiple of eight. On the consoles (the GBA and
// the DS's ARM9, which runs the same ARM code) they are store multiples: VRAM
// takes a burst of words in half the time of single stores, and the editor
// clears the screen every frame (the compiler makes a library call of the
// plain loop).
ALWAYS_INLINE void fill_zero(map_word *p, map_word *end)
{
#if defined(KESTRIN_PLATFORM_GBA) || defined(KESTRIN_PLATFORM_NDS)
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

const unsigned char ESC = 0x1b;
const unsigned char CONVERSION = '%';
const char CLEAR_SEQUENCE[] = "\x1b[2J";
const int CLEAR_SEQUENCE_LEN = sizeof CLEAR_SEQUENCE - 1;
const unsigned char FIRST_LINE_FEED = '\n', LAST_LINE_FEED = '\r';  // 10, 11, 12, 13

// The screen's rows are a window of CONSOLE_HEIGHT rows onto the map's
// CONSOLE_MAP_ROWS, which wrap: a scroll moves the window down one row with
// the background's scroll register and blanks the row that comes in, instead
// of copying nineteen rows (a title of line feeds scrolls the screen a dozen
// times in one frame).
struct Grid {
    u16 *map;
    vu16 *scroll;  // the background's vertical scroll, in pixels
    int origin;    // the scroll that shows map row 0 on the grid's top row
    int top;       // the map row shown as screen row 0
    u16 *cell;     // where the next glyph goes
    u16 *row_end;  // just past the cursor row's last visible cell
    int row;       // the cursor's screen row
    // Cells from column 0 of each screen row that may hold a glyph, as of
    // the last time the cursor left the row: a clear blanks only those.
    u8 row_used[CONSOLE_HEIGHT];
};
Grid grid;

ALWAYS_INLINE u16 glyph_entry(unsigned c)
{
    return console_glyph_entry(c);
}

ALWAYS_INLINE bool is_printable(unsigned c)
{
    return c - CONSOLE_FIRST_CHAR <= (unsigned)(CONSOLE_LAST_CHAR - CONSOLE_FIRST_CHAR);
}

// Screen row r in the map.
ALWAYS_INLINE u16 *map_row(int r)
{
    return grid.map + ((grid.top + r) & (CONSOLE_MAP_ROWS - 1)) * CONSOLE_MAP_STRIDE;
}

// The map row after row, wrapping.
ALWAYS_INLINE u16 *next_map_row(u16 *row)
{
    row += CONSOLE_MAP_STRIDE;
    return row == grid.map + CONSOLE_MAP_ROWS * CONSOLE_MAP_STRIDE ? grid.map : row;
}

ALWAYS_INLINE void blank_row_start(u16 *row, int cells)
{
    const int blocks = (cells + BLOCK_CELLS - 1) / BLOCK_CELLS;
    if (blocks)
        fill_zero((map_word *)row, (map_word *)row + blocks * BLOCK_WORDS);
}

ALWAYS_INLINE int cursor_col(void)
{
    return (int)(grid.cell - (grid.row_end - CONSOLE_WIDTH));
}

// The cursor row's cells count as used up to the cursor.
ALWAYS_INLINE void note_row_used(void)
{
    const int col = cursor_col();
    if (col > grid.row_used[grid.row])
        grid.row_used[grid.row] = (u8)col;
}

// Everything moves up one row; the bottom row comes in blank.
IWRAM_CODE void scroll(void)
{
    grid.top = (grid.top + 1) & (CONSOLE_MAP_ROWS - 1);
    *grid.scroll = (u16)(grid.top * SCROLL_PIXELS_PER_ROW + grid.origin);
    // The row that comes in may still hold one that scrolled off the top:
    // all of it is blanked.
    blank_row_start(map_row(CONSOLE_HEIGHT - 1), CONSOLE_MAP_STRIDE);
    for (int r = 0; r < CONSOLE_HEIGHT - 1; ++r)
        grid.row_used[r] = grid.row_used[r + 1];
    grid.row_used[CONSOLE_HEIGHT - 1] = 0;
}

// To column 0 of the next row, scrolling below the last. Inline: the editor
// ends a row sixteen times a frame.
ALWAYS_INLINE void new_line(void)
{
    note_row_used();
    u16 *next;
    if (grid.row < CONSOLE_HEIGHT - 1) {
        ++grid.row;
        next = next_map_row(grid.row_end - CONSOLE_WIDTH);
    } else {
        scroll();
        next = map_row(CONSOLE_HEIGHT - 1);
    }
    grid.cell = next;
    grid.row_end = next + CONSOLE_WIDTH;
}

ALWAYS_INLINE bool is_line_feed(unsigned c)
{
    return c - FIRST_LINE_FEED <= (unsigned)(LAST_LINE_FEED - FIRST_LINE_FEED);
}

// A glyph on a full row, or a byte that is no glyph: the slow path.
IWRAM_CODE void put_special(unsigned c)
{
    if (is_line_feed(c)) {
        new_line();
        return;
    }
    // A glyph on a full row goes to the next one first.
    if (grid.cell == grid.row_end)
        new_line();
    *grid.cell++ = glyph_entry(is_printable(c) ? c : (unsigned)CONSOLE_PLACEHOLDER_CHAR);
}

// The fast path of every write: stores the glyphs of printable bytes from s
// while the cursor's row has room, and stops at the first other byte (in a
// format, at '%' too). Returns the byte it stopped at; cell has moved on.
// On the console it is a dozen ARM instructions, about 17 cycles a
// character: the compiler's version of the same loop takes a quarter longer.
ALWAYS_INLINE const unsigned char *put_glyphs(const unsigned char *s, u16 *&cell, u16 *row_end,
                                                     bool format)
{
    if (cell == row_end)
        return s;
#if defined(KESTRIN_PLATFORM_GBA) || defined(KESTRIN_PLATFORM_NDS)
// The loop in two pieces around a format's extra test for '%', which the
// fields (written as text) do without. It leaves by "bhs" (not printable) or
// "beq" ('%') one byte too far, or at the row's end with s on the next byte:
// both end at "2:".
#define GLYPHS_LOAD                      \
    "1:\n\t"                             \
    "ldrb  %[c], [%[s]], #1\n\t"          \
    "sub   %[t], %[c], #0x20\n\t"         \
    "cmp   %[t], #0x5F\n\t" /* lower: printable */
#define GLYPHS_STORE                                                  \
    "and   %[t], %[c], #31\n\t" /* the tile */                         \
    "mov   %[c], %[c], lsr #5\n\t"                                      \
    "orr   %[t], %[t], %[c], lsl #12\n\t" /* the palette bank */        \
    "strh  %[t], [%[cell]], #2\n\t"                                     \
    "cmp   %[cell], %[end]\n\t"                                         \
    "bne   1b\n\t"                                                      \
    "add   %[s], %[s], #1\n"                                            \
    "2:\n\t"                                                            \
    "sub   %[s], %[s], #1"
    unsigned c, t;
    if (format) {
        __asm__ volatile(GLYPHS_LOAD
                         "teqlo %[c], #0x25\n\t" /* equal: '%' (C stays) */
                         "bhs   2f\n\t"
                         "beq   2f\n\t" GLYPHS_STORE
                         : [s] "+r"(s), [cell] "+r"(cell), [c] "=&r"(c), [t] "=&r"(t)
                         : [end] "r"(row_end)
                         : "cc", "memory");
    } else {
        __asm__ volatile(GLYPHS_LOAD "bhs   2f\n\t" GLYPHS_STORE
                         : [s] "+r"(s), [cell] "+r"(cell), [c] "=&r"(c), [t] "=&r"(t)
                         : [end] "r"(row_end)
                         : "cc", "memory");
    }
#undef GLYPHS_LOAD
#undef GLYPHS_STORE
#else
    for (; is_printable(*s) && !(format && *s == CONVERSION) && cell != row_end; ++s)
        *cell++ = glyph_entry(*s);
#endif
    return s;
}

// A write: glyphs on the fast path, line feeds, wrap and the placeholder on
// the slow one. In a format '%' and ESC end the text as well as the NUL.
ALWAYS_INLINE const unsigned char *put(const unsigned char *s, bool format)
{
    for (;; ++s) {
        u16 *cell = grid.cell;
        s = put_glyphs(s, cell, grid.row_end, format);
        grid.cell = cell;
        const unsigned c = *s;
        if (c == 0 || (format && (c == CONVERSION || c == ESC)))
            return s;
        if (is_line_feed(c))
            new_line();
        else
            put_special(c);
    }
}

}  // namespace

IWRAM_CODE void console_attach(u16 *map, vu16 *scroll_register, int scroll_origin)
{
    grid.map = map;
    grid.scroll = scroll_register;
    grid.origin = scroll_origin;
    grid.top = 0;
    *grid.scroll = (u16)scroll_origin;
    // The map holds whatever was there before: the screen's rows are
    // blanked whole, the others as they come in.
    for (u8 &used : grid.row_used)
        used = CONSOLE_MAP_STRIDE;
    grid.row = 0;
    grid.cell = grid.map;
    grid.row_end = grid.map + CONSOLE_WIDTH;
    console_clear();
}

// The editor clears its screen every frame: only the cells that may hold a
// glyph are blanked, in blocks of 16 (the map's columns past the screen's 30
// are blank anyway).
IWRAM_CODE void console_clear(void)
{
    note_row_used();
    u16 *row = map_row(0);
    for (int r = 0; r < CONSOLE_HEIGHT; ++r, row = next_map_row(row)) {
        blank_row_start(row, grid.row_used[r]);
        grid.row_used[r] = 0;
    }
    grid.row = 0;
    grid.cell = map_row(0);
    grid.row_end = grid.cell + CONSOLE_WIDTH;
}

namespace {

// The padding the formatter held back before a field (format_field returned
// null). Returns the bytes it wrote; the field is left to the caller.
IWRAM_CODE int put_padding(const FormatContext &context)
{
    int written = context.pad_count;
    if (context.lead) {
        put_special((unsigned char)context.lead);
        ++written;
    }
    for (int k = 0; k < context.pad_count; ++k)
        put_special((unsigned char)context.pad);
    return written;
}

// The format's text and its fields are written by the loop inline, so that a
// run of text costs no call and a conversion one: to the formatter. Its own
// text is written as text, except that "\x1b[2J" clears the screen (an ESC
// that does not begin the whole sequence is drawn). Returns the number of
// bytes of the format and of the fields it wrote.
IWRAM_CODE int console_print(const char *format, FormatContext &context)
{
    const unsigned char *s = (const unsigned char *)format;
    int written = 0;
    for (;;) {
        const unsigned char *run = s;
        s = put(s, true);
        written += (int)(s - run);
        if (*s == 0)
            return written;
        if (*s == ESC) {
            // The sequence counts only whole within one format, so nothing is
            // held back when a call returns.
            int k = 1;
            while (k < CLEAR_SEQUENCE_LEN && s[k] == (unsigned char)CLEAR_SEQUENCE[k])
                ++k;
            if (k == CLEAR_SEQUENCE_LEN) {
                console_clear();
                s += CLEAR_SEQUENCE_LEN;
                written += CLEAR_SEQUENCE_LEN;
            } else {
                put_special(ESC);
                ++s;
                ++written;
            }
            continue;
        }
        const char *next;
        const unsigned char *field = (const unsigned char *)format_field((const char *)s + 1, &next, context);
        if (!field) {
            written += put_padding(context);
            field = (const unsigned char *)context.held;
        }
        written += (int)(put(field, false) - field);
        s = (const unsigned char *)next;
    }
}

}  // namespace

IWRAM_CODE int iprintf(const char *format, ...)
{
    FormatContext context;
    va_start(context.args, format);
    const int written = console_print(format, context);
    va_end(context.args);
    return written;
}

int console_glyph_at(int row, int col)
{
    const unsigned entry = map_row(row)[col];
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
    return cursor_col();
}
