// The text console: 30 x 20 character cells of 8 x 8 pixels on background 0.
#pragma once

#include "platform/types.h"

enum { CONSOLE_WIDTH = 30, CONSOLE_HEIGHT = 20 };

// Sets up the display for text, clears the screen and homes the cursor.
void consoleDemoInit(void);

// Formatted print, integers and strings only: %s %c %d %u %x and %%, with the
// flags '0' and ' ' and a field width. Unbuffered: the text is on the screen
// when the call returns. Bytes from a %s argument are shown as text: they may
// move the cursor (line feeds) but never start an escape sequence.
int iprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
