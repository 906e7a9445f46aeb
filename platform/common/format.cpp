// iprintf's conversions (format.h): the text of each field, made in the
// print's own buffer from its arguments. Writes nowhere and calls nothing
// outside this file; no heap.
#include "format.h"

namespace {

// v / 10 as a multiplication, exact for every 32-bit v: the console's CPU
// has no divide instruction, and the library's division is a long loop.
ALWAYS_INLINE unsigned tenth(unsigned v)
{
    return (unsigned)(((unsigned long long)v * 0xCCCCCCCDu) >> 35);
}

// v / 10 for v below 100 (exact up to 178), with one small multiplication.
ALWAYS_INLINE unsigned tens_of(unsigned v)
{
    return (v * 103) >> 10;
}

// The decimal digits of v, written backwards from end.
ALWAYS_INLINE char *format_decimal(char *end, unsigned v)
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

ALWAYS_INLINE char *format_hex(char *end, unsigned v)
{
    char *p = end;
    do {
        const unsigned digit = v & 0xF;
        *--p = (char)(digit < 10 ? '0' + digit : 'a' + digit - 10);
        v >>= 4;
    } while (v != 0);
    return p;
}

// A field with padding to go before it, more than the buffer holds or a
// string's: the caller writes the padding first, then the field.
ALWAYS_INLINE const char *hold(FormatContext &c, const char *field, char lead, char pad, int pad_count)
{
    c.held = field;
    c.lead = lead;
    c.pad = pad;
    c.pad_count = pad_count;
    return nullptr;
}

// Every conversion but a plain "%s": flags '0' and ' ', a width, then
// s c d u x or %.
IWRAM_CODE const char *format_conversion(const char *directive, const char **next, FormatContext &c)
{
    const char *p = directive;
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

    char *const end = c.field + FORMAT_FIELD_BUFFER - 1;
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
        return width > len ? hold(c, text, 0, ' ', width - len) : text;
    }
    case 'c': {
        // A NUL would end the field: DEL stands in for it.
        const char ch = (char)va_arg(c.args, int);
        *--first = ch ? ch : (char)FORMAT_NUL_STANDIN;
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
        int len = (int)(*next - directive);
        if (len > FORMAT_FIELD_BUFFER - 2) {
            len = 0;
            *next = directive;
        }
        c.field[0] = '%';
        for (int k = 0; k < len; ++k)
            c.field[k + 1] = directive[k];
        c.field[len + 1] = 0;
        return c.field;
    }
    }

    // [spaces][sign][zeros][digits]. What the buffer has no room for is
    // held back for the caller to write first: spaces before everything,
    // zeros after the sign.
    const int sign_len = sign ? 1 : 0;
    int pad = width - (int)(end - first) - sign_len;
    const int room = (int)(first - c.field) - sign_len;
    char lead = 0;
    int outside = 0;
    if (pad > room) {
        if (zero && sign) {
            lead = sign;
            sign = 0;
        }
        outside = pad - room;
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
    return outside ? hold(c, first, lead, zero ? '0' : ' ', outside) : first;
}

}  // namespace

IWRAM_CODE const char *format_field(const char *directive, const char **next, FormatContext &c)
{
    // A plain "%s" (the editor's field markers, the cartridge title) is its
    // argument as it stands: answered here, without the full conversion's
    // register saves.
    if (*directive == 's') {
        *next = directive + 1;
        return va_arg(c.args, const char *);
    }
    // "%02d" or "%02u" of 0 to 99: every date and time field of the
    // program's screens, made straight from its value.
    if (directive[0] == '0' && directive[1] == '2' && (directive[2] == 'd' || directive[2] == 'u')) {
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
            *next = directive + 3;
            return c.field;
        }
    }
    return format_conversion(directive, next, c);
}
