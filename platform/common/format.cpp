// iprintf: the integer-only formatted print. The console walks the format
// and writes it (console_print); this file makes the field of each
// conversion (format_field), in a small buffer. No heap and no buffered
// output.
#include <stdarg.h>

#include "console_core.h"

namespace {

// Room for a 32-bit value in decimal with its sign, some padding and the
// NUL: the padding of a wider field is written before it, byte by byte.
enum { FIELD_BUFFER = 24 };

struct Conversions {
    va_list args;
    int padding_written;  // bytes written here rather than as a field
    char field[FIELD_BUFFER];
};

#if defined(__GNUC__)
#define FORMAT_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define FORMAT_ALWAYS_INLINE inline
#endif

// v / 10 as a multiplication, exact for every 32-bit v: the console's CPU
// has no divide instruction, and the library's division is a long loop.
FORMAT_ALWAYS_INLINE unsigned tenth(unsigned v)
{
    return (unsigned)(((unsigned long long)v * 0xCCCCCCCDu) >> 35);
}

// v / 10 for v below 100 (exact up to 178), with one small multiplication.
FORMAT_ALWAYS_INLINE unsigned tens_of(unsigned v)
{
    return (v * 103) >> 10;
}

// The decimal digits of v, written backwards from end.
FORMAT_ALWAYS_INLINE char *format_decimal(char *end, unsigned v)
{
    char *p = end;
    // Every number on the program's screens but the year is below 100.
    if (v < 100) {
        const unsigned tens = tens_of(v);
        *--p = (char)('0' + (v - tens * 10));
        if (tens)
            *--p = (char)('0' + tens);
        return p;
    }
    do {
        const unsigned q = tenth(v);
        *--p = (char)('0' + (v - q * 10));
        v = q;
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

IWRAM_CODE void put_padding(Conversions &c, char pad, int n)
{
    const char text[2] = {pad, 0};
    for (int k = 0; k < n; ++k)
        console_put_text(text);
    if (n > 0)
        c.padding_written += n;
}

// Every conversion but a plain "%s": flags '0' and ' ', a width, then
// s c d u x or %.
IWRAM_CODE const char *format_conversion(const char *spec, const char **next, Conversions &c)
{
    const char *p = spec;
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

    char *const end = c.field + FIELD_BUFFER - 1;
    *end = 0;
    char *first = end;
    char sign = 0;
    const char conversion = *p;
    *next = conversion ? p + 1 : p;
    switch (conversion) {
    case 's': {
        const char *text = va_arg(c.args, const char *);
        int len = 0;
        while (text[len])
            ++len;
        put_padding(c, ' ', width - len);
        return text;
    }
    case 'c': {
        // The NUL would end the field: it shows as the placeholder, like
        // every byte that is not printable.
        const char ch = (char)va_arg(c.args, int);
        *--first = ch ? ch : (char)CONSOLE_PLACEHOLDER_CHAR;
        zero = false;
        break;
    }
    case 'd':
    case 'u': {
        unsigned v = va_arg(c.args, unsigned);
        if (conversion == 'd') {
            if ((int)v < 0) {
                v = 0u - v;
                sign = '-';
            } else if (space) {
                sign = ' ';
            }
        }
        first = format_decimal(end, v);
        break;
    }
    case 'x':
        first = format_hex(end, va_arg(c.args, unsigned));
        break;
    case '%':
        *--first = '%';
        width = 0;
        break;
    default: {
        // Not a conversion this print knows: shown as written. One too long
        // for the buffer shows its '%' here and the rest as the format's text.
        int len = (int)(*next - spec);
        if (len > FIELD_BUFFER - 2) {
            len = 0;
            *next = spec;
        }
        c.field[0] = '%';
        for (int k = 0; k < len; ++k)
            c.field[k + 1] = spec[k];
        c.field[len + 1] = 0;
        return c.field;
    }
    }

    // [spaces][sign][zeros][digits]. What the buffer has no room for goes
    // out first: spaces before everything, zeros after the sign.
    const int sign_len = sign ? 1 : 0;
    int pad = width - (int)(end - first) - sign_len;
    const int room = (int)(first - c.field) - sign_len;
    if (pad > room) {
        if (zero && sign) {
            put_padding(c, sign, 1);
            sign = 0;
        }
        put_padding(c, zero ? '0' : ' ', pad - room);
        pad = room;
    }
    if (zero) {
        for (; pad > 0; --pad)
            *--first = '0';
    }
    if (sign)
        *--first = sign;
    for (; pad > 0; --pad)
        *--first = ' ';
    return first;
}

}  // namespace

IWRAM_CODE const char *format_field(const char *spec, const char **next, void *context)
{
    Conversions &c = *(Conversions *)context;
    // A plain "%s" (the editor's field markers, the cartridge title) is its
    // argument as it stands: answered here, without the full conversion's
    // register saves.
    if (*spec == 's') {
        *next = spec + 1;
        return va_arg(c.args, const char *);
    }
    // "%02d" or "%02u" of 0 to 99: every date and time field of the
    // program's screens, made straight from its value.
    if (spec[0] == '0' && spec[1] == '2' && (spec[2] == 'd' || spec[2] == 'u')) {
        va_list probe;
        va_copy(probe, c.args);
        const unsigned v = va_arg(probe, unsigned);
        va_end(probe);
        if (v < 100) {
            (void)va_arg(c.args, unsigned);
            const unsigned tens = tens_of(v);
            c.field[0] = (char)('0' + tens);
            c.field[1] = (char)('0' + (v - tens * 10));
            c.field[2] = 0;
            *next = spec + 3;
            return c.field;
        }
    }
    return format_conversion(spec, next, c);
}

IWRAM_CODE int iprintf(const char *format, ...)
{
    Conversions c;
    va_start(c.args, format);
    c.padding_written = 0;
    const int written = console_print(format, &c);
    va_end(c.args);
    return written + c.padding_written;
}
