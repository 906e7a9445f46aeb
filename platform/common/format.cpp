// iprintf: the integer-only formatted print, straight into the console.
// No buffering and no heap: the console's write loop runs inline over the
// format itself up to each conversion, and each converted field goes out in
// one write from a small stack buffer.
#include <stdarg.h>

#include "console_writer.h"
#include "platform/section.h"

namespace {

using namespace console_writer;

// A field of the given length, drawn as text.
CONSOLE_INLINE void put_field(const char *text, int len)
{
    const unsigned char *s = (const unsigned char *)text;
    write_text<STOP_AT_LENGTH>(s, s + len);
}

// Room for a 32-bit value in decimal with its sign and some padding: a field
// that fits goes to the console in one write.
enum { FIELD_BUFFER = 24 };

// The base is a constant in each, so the division becomes a multiplication:
// the console's CPU has no divide instruction.
CONSOLE_INLINE char *format_decimal(char *end, unsigned v)
{
    char *p = end;
    do {
        *--p = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return p;
}

CONSOLE_INLINE char *format_hex(char *end, unsigned v)
{
    char *p = end;
    do {
        const unsigned digit = v & 0xF;
        *--p = (char)(digit < 10 ? '0' + digit : 'a' + digit - 10);
        v >>= 4;
    } while (v != 0);
    return p;
}

IWRAM_CODE void pad(char c, int n)
{
    for (int k = 0; k < n; ++k)
        put_field(&c, 1);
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
        p = (const char *)write_with_escapes<STOP_AT_FORMAT>((const unsigned char *)p, nullptr);
        written += (int)(p - run);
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

        char buf[FIELD_BUFFER];
        char *const end = buf + FIELD_BUFFER;
        char *first = end;  // the field built in buf, for all but %s
        const char *text = nullptr;
        int len = 0;
        char sign = 0;
        switch (*p) {
        case 's':
            text = va_arg(args, const char *);
            if (width == 0) {
                ++p;
                const unsigned char *s = (const unsigned char *)text;
                written += (int)(write_text<STOP_AT_NUL>(s, nullptr) - s);
                continue;
            }
            while (text[len])
                ++len;
            zero = false;
            break;
        case 'c':
            *--first = (char)va_arg(args, int);
            zero = false;
            break;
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
            // Not a conversion this print knows: show it as written.
            if (*p)
                ++p;
            put_field(spec, (int)(p - spec));
            written += (int)(p - spec);
            continue;
        }
        ++p;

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

        const int fill = width - len - (sign ? 1 : 0);
        if (fill > 0 && !zero)
            pad(' ', fill);
        if (sign)
            put_field(&sign, 1);
        if (fill > 0 && zero)
            pad('0', fill);
        put_field(text, len);
        written += (fill > 0 ? fill : 0) + (sign ? 1 : 0) + len;
    }
    va_end(args);
    // Every call is on the screen when it returns: an ESC that a format ends
    // with is text, so a clear sequence must stand whole in one format.
    if (esc_matched > 0)
        flush_held();
    return written;
}
