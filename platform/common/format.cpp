// iprintf: the integer-only formatted print, straight into the console.
// No buffering and no heap: literal runs of the format go out as they stand,
// each conversion through a small stack buffer.
#include <stdarg.h>

#include "console_core.h"
#include "platform/section.h"

namespace {

enum { NUMBER_BUFFER = 12 };  // 32-bit value in decimal or hex, with sign

// Writes v in the given base into the end of buf; returns its first digit.
char *format_unsigned(char *end, unsigned v, unsigned base)
{
    static const char DIGITS[] = "0123456789abcdef";
    char *p = end;
    do {
        *--p = DIGITS[v % base];
        v /= base;
    } while (v != 0);
    return p;
}

IWRAM_CODE void pad(char c, int n)
{
    while (n-- > 0)
        console_write_text(&c, 1);
}

}  // namespace

IWRAM_CODE int iprintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int written = 0;
    const char *p = format;
    while (*p) {
        const char *run = p;
        while (*p && *p != '%')
            ++p;
        if (p != run) {
            console_write(run, (int)(p - run));
            written += (int)(p - run);
        }
        if (!*p)
            break;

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

        char buf[NUMBER_BUFFER];
        char *end = buf + NUMBER_BUFFER;
        const char *text = end;
        int len = 0;
        char sign = 0;
        switch (*p) {
        case 's': {
            const char *s = va_arg(args, const char *);
            while (s[len])
                ++len;
            text = s;
            zero = false;
            break;
        }
        case 'c':
            buf[0] = (char)va_arg(args, int);
            text = buf;
            len = 1;
            zero = false;
            break;
        case 'd': {
            const int v = va_arg(args, int);
            const unsigned magnitude = v < 0 ? 0u - (unsigned)v : (unsigned)v;
            text = format_unsigned(end, magnitude, 10);
            len = (int)(end - text);
            sign = v < 0 ? '-' : (space ? ' ' : 0);
            break;
        }
        case 'u':
            text = format_unsigned(end, va_arg(args, unsigned), 10);
            len = (int)(end - text);
            break;
        case 'x':
            text = format_unsigned(end, va_arg(args, unsigned), 16);
            len = (int)(end - text);
            break;
        case '%':
            text = "%";
            len = 1;
            width = 0;
            break;
        default:
            // Not a conversion this print knows: show it as written.
            if (*p)
                ++p;
            console_write_text(spec, (int)(p - spec));
            written += (int)(p - spec);
            continue;
        }
        ++p;

        const int fill = width - len - (sign ? 1 : 0);
        if (!zero)
            pad(' ', fill);
        if (sign)
            console_write_text(&sign, 1);
        if (zero)
            pad('0', fill);
        console_write_text(text, len);
        written += (fill > 0 ? fill : 0) + (sign ? 1 : 0) + len;
    }
    va_end(args);
    return written;
}
