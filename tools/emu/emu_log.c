/*
 * Puts each message through a level mask, then a linear search of the kinds already entered, and
 * prints on a miss. Both public functions work on the table in the caller's struct emu_log, so the
 * repeats are complete only once the last message has been logged.
 */
#include "emu_log.h"

/* The kind's entry, counting the message if it was seen before; a new kind
 * is entered while the table has room. NULL: a new kind. */
static struct emu_log_kind *seen(struct emu_log *log, int category, const char *category_name,
                                 const char *format)
{
    for (int i = 0; i < log->kind_count; ++i) {
        struct emu_log_kind *kind = &log->kinds[i];
        /* The format is compared by address, so equal text at two addresses makes two kinds. */
        if (kind->category == category && kind->format == format) {
            ++kind->repeats;
            return kind;
        }
    }
    if (log->kind_count < EMU_LOG_KINDS) {
        struct emu_log_kind *kind = &log->kinds[log->kind_count++];
        kind->category = category;
        kind->category_name = category_name;
        kind->format = format;
        /* The first message is printed, not counted: three alike leave 2 here. */
        kind->repeats = 0;
    }
    return NULL;
}

void emu_log_message(struct emu_log *log, int level, int category, const char *category_name,
                     const char *format, va_list args)
{
    /* The level is tested first, so a message filtered out takes no table entry. */
    if (!(level & log->levels) || seen(log, category, category_name, format))
        return;
    fprintf(log->out, "mgba %s: ", category_name);
    vfprintf(log->out, format, args);
    fputc('\n', log->out);
}

void emu_log_print_repeats(const struct emu_log *log)
{
    for (int i = 0; i < log->kind_count; ++i)
        if (log->kinds[i].repeats)
            fprintf(log->out, "mgba %s: \"%s\" %lu more times\n", log->kinds[i].category_name,
                    log->kinds[i].format, log->kinds[i].repeats);
}
