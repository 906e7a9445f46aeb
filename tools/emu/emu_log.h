/* The emulator's messages: those of the levels asked for are printed, and of
 * each kind (its category and its format) only the first. A program gone
 * astray can make mGBA log one message hundreds of thousands of times; the
 * rest of each kind are counted, and the counts printed at the end. Plain C,
 * free of mGBA: mgba_core.c passes each message on, with its category's name.
 * A table holds the first EMU_LOG_KINDS kinds; a message of a kind beyond
 * those is printed every time. */
#ifndef KESTRIN_EMU_EMU_LOG_H
#define KESTRIN_EMU_EMU_LOG_H

#include <stdarg.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { EMU_LOG_KINDS = 64 };

struct emu_log_kind {
    int category;
    const char *category_name;
    const char *format; /* mGBA's formats are literals: a kind is its pointer */
    unsigned long repeats;
};

struct emu_log {
    FILE *out;
    int levels; /* the levels printed, a mask of mGBA's level bits */
    struct emu_log_kind kinds[EMU_LOG_KINDS];
    int kind_count;
};

/* Prints the message as "mgba CATEGORY: TEXT", unless its level is not
 * asked for or its kind was printed before (then it is counted). */
void emu_log_message(struct emu_log *log, int level, int category, const char *category_name,
                     const char *format, va_list args);

/* One line for each kind that repeated: "mgba CATEGORY: "FORMAT" N more
 * times". */
void emu_log_print_repeats(const struct emu_log *log);

#ifdef __cplusplus
}
#endif

#endif
