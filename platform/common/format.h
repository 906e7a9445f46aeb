// iprintf's conversions. The formatter makes the text of one conversion from
// the print's arguments and writes nowhere: the console's walk over a format
// (console_core.cpp) calls it at each '%' and writes what it makes. It knows
// nothing of the console, so the calls go one way.
#pragma once

#include <stdarg.h>

#include "platform/section.h"

enum {
    // Room for a 32-bit value in decimal with its sign, some padding and the
    // NUL: the padding of a wider field is left for the caller to write.
    FORMAT_FIELD_BUFFER = 24,
    // What a %c of NUL makes, since a NUL would end the field: ASCII DEL,
    // not printable, so it shows as every such byte does.
    FORMAT_NUL_STANDIN = 0x7F,
};

// One print's state: its arguments, consumed in turn, and the field being
// made. The print starts it with va_start on args.
struct FormatContext {
    va_list args;
    // A field with padding to go before it, in the order it is written: lead
    // (unless 0), pad_count bytes of pad, then held. Set when format_field
    // returns null, and only then.
    char lead, pad;
    int pad_count;
    const char *held;
    char field[FORMAT_FIELD_BUFFER];
};

// Makes the field of the conversion that directive points into (just past its
// '%'): flags '0' and ' ', a width, then s c d u x or %; any other is shown
// as written. Sets *next to the first byte after the conversion and returns
// the field, NUL-terminated (the argument itself, for a %s); or null when
// padding must go before it (a %s short of its width, a number wider than the
// buffer), with the field and its padding in the context. No field of the
// program's screens comes out null, and the caller's one test of the
// pointer is cheap.
IWRAM_CODE const char *format_field(const char *directive, const char **next, FormatContext &context);
