// iprintf: the integer-only formatted print, straight onto the console's
// grid. No buffer and no heap: the format's own text goes to the grid up to
// each conversion, and each converted field is made in a small buffer on the
// stack and goes out in one write.
#include <stdarg.h>

#include "console_core.h"

namespace {

#if defined(__GNUC__)
#define FORMAT_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define FORMAT_ALWAYS_INLINE inline
#endif

const char ESC = 0x1b;
const char CLEAR_SEQUENCE[] = "\x1b[2J";
enum { CLEAR_SEQUENCE_LEN = sizeof CLEAR_SEQUENCE - 1 };

// Room for a 32-bit value in decimal with its sign, some padding and the
// NUL: a field that fits goes to the grid in one write.
enum { FIELD_BUFFER = 24 };

// The decimal digits of v, written backwards from end.
FORMAT_ALWAYS_INLINE char *format_decimal(char *end, unsigned v)
{
    char *p = end;
    // Every number on the program's screens is below 100 but the year:
    // two digits from one multiplication (v * 103 >> 10 is v / 10 up to 178).
    if (v < 100) {
        const unsigned tens = (v * 103) >> 10;
        *--p = (char)('0' + (v - tens * 10));
        if (tens)
            *--p = (char)('0' + tens);
        return p;
    }
    // The base is a constant, so the compiler multiplies: the console's CPU
    // has no divide instruction.
    do {
        *--p = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return p;
}

FORMAT_ALWAYS_INLINE char *format_hex(char *end, unsigned v)
{
    char *p = end;
    do {
        const unsigned digit = v & 0xF;
        *--p = (char)(digit < 10 ? '0' + digit : 'a' + digit - 10);
        v >>= 4;
    } while (v != 0);
    return p;
}

// One byte as text (padding, and the rare bytes that are not a field).
FORMAT_ALWAYS_INLINE void put_byte(char c)
{
    const char text[2] = {c, 0};
    console_put_text(text);
}

FORMAT_ALWAYS_INLINE bool is_clear_sequence(const char *p)
{
    for (int k = 0; k < CLEAR_SEQUENCE_LEN; ++k) {
        if (p[k] != CLEAR_SEQUENCE[k])
            return false;
    }
    return true;
}

}  // namespace

IWRAM_CODE int iprintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int written = 0;
    const char *p = format;
    for (;;) {
        const char *run = p;
        p = console_put_format(p);
        written += (int)(p - run);
        if (!*p)
            break;

        if (*p == ESC) {
            // The clear sequence counts only whole within one format, so
            // nothing is held back when a call returns; any other ESC is
            // drawn like every byte that is not printable.
            if (is_clear_sequence(p)) {
                console_clear();
                p += CLEAR_SEQUENCE_LEN;
                written += CLEAR_SEQUENCE_LEN;
            } else {
                put_byte(ESC);
                ++p;
                ++written;
            }
            continue;
        }

        // A conversion: '%', flags '0' and ' ', a width, a letter.
        const char *spec = p++;
        bool zero = false, space = false;
        for (;; ++p) {
            if (*p == '0')
                zero = true;
            else if (*p == ' ')
                space = true;
            else
                break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');

        char buf[FIELD_BUFFER];
        char *const end = buf + FIELD_BUFFER - 1;
        *end = 0;
        char *first = end;  // the field built in buf, for all but %s
        const char *text = nullptr;
        int len = 0;
        char sign = 0;
        const char conversion = *p;
        if (conversion)
            ++p;
        switch (conversion) {
        case 's':
            text = va_arg(args, const char *);
            if (width == 0) {
                // The common case: the argument goes to the grid as it stands.
                written += (int)(console_put_text(text) - text);
                continue;
            }
            while (text[len])
                ++len;
            zero = false;
            break;
        case 'c': {
            // The NUL would end the field: it shows as the placeholder, like
            // every byte that is not printable.
            const char c = (char)va_arg(args, int);
            *--first = c ? c : (char)CONSOLE_PLACEHOLDER_CHAR;
            zero = false;
            break;
        }
        case 'd': {
            const int v = va_arg(args, int);
            const unsigned magnitude = v < 0 ? 0u - (unsigned)v : (unsigned)v;
            first = format_decimal(end, magnitude);
            sign = v < 0 ? '-' : (space ? ' ' : 0);
            break;
        }
        case 'u':
            first = format_decimal(end, va_arg(args, unsigned));
            break;
        case 'x':
            first = format_hex(end, va_arg(args, unsigned));
            break;
        case '%':
            *--first = '%';
            width = 0;
            break;
        default:
            // Not a conversion this print knows: shown as written.
            for (const char *q = spec; q != p; ++q)
                put_byte(*q);
            written += (int)(p - spec);
            continue;
        }

        if (!text) {
            // Padding and sign go in front of the digits when there is room:
            // [spaces][sign][zeros][digits].
            const int fill = width - (int)(end - first) - (sign ? 1 : 0);
            if (fill < (int)(first - buf)) {
                for (int k = 0; k < fill && zero; ++k)
                    *--first = '0';
                if (sign)
                    *--first = sign;
                for (int k = 0; k < fill && !zero; ++k)
                    *--first = ' ';
                sign = 0;
            }
            text = first;
            len = (int)(end - first);
        }

        // A field wider than the buffer: its padding goes out byte by byte.
        const int fill = width - len - (sign ? 1 : 0);
        for (int k = 0; k < fill && !zero; ++k)
            put_byte(' ');
        if (sign)
            put_byte(sign);
        for (int k = 0; k < fill && zero; ++k)
            put_byte('0');
        console_put_text(text);
        written += (fill > 0 ? fill : 0) + (sign ? 1 : 0) + len;
    }
    va_end(args);
    return written;
}
