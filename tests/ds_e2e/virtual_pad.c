/* Test equipment, preloaded into desmume-cli: makes a named pipe pass for a
 * joystick with the DS's twelve buttons. desmume-cli's keyboard table cannot
 * reach SELECT (it keeps both Shift keys for itself); its joystick table has
 * SELECT on button 5. SDL 1.2 takes the pipe named by SDL_JOYSTICK_DEVICE as
 * a joystick and reads the kernel's js_event records from it, but asks the
 * device how many buttons it has and drops the events of buttons past that
 * count, two when the question fails, as it does on a pipe. This answers the
 * question for that pipe alone; every other call goes through unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <linux/joystick.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/stat.h>

enum { PAD_AXES = 2, PAD_BUTTONS = 12 };

static int is_the_pad(int fd)
{
    const char *path = getenv("SDL_JOYSTICK_DEVICE");
    struct stat pad, file;
    return path && stat(path, &pad) == 0 && fstat(fd, &file) == 0 && S_ISFIFO(file.st_mode) &&
           pad.st_dev == file.st_dev && pad.st_ino == file.st_ino;
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    if ((request == JSIOCGBUTTONS || request == JSIOCGAXES) && is_the_pad(fd)) {
        *(unsigned char *)arg = request == JSIOCGBUTTONS ? PAD_BUTTONS : PAD_AXES;
        return 0;
    }
    static int (*next_ioctl)(int, unsigned long, ...);
    if (!next_ioctl)
        next_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    return next_ioctl(fd, request, arg);
}
