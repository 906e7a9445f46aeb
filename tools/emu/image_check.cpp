/*
 * Tells whether a file can be opened and whether it holds a multiboot image, by its size, a fixed
 * header byte and the header's complement. image_fault judges bytes in memory and returns the
 * reason, empty if there is none; the two file checks return a bool and set *error on failure.
 * check_image_file reads the file, then leaves the verdict on its bytes to image_fault.
 */
#include "image_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bus_facts.h"

namespace emu {

namespace {

// Opens path for reading if it is a regular file; -1 with *error set if not.
int open_regular(const std::string &path, const std::string &what, std::string *error, off_t *size = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read the " + what + " " + path + " (" + std::strerror(errno) + ")";
        return -1;
    }
    struct stat st;
    // A directory can be opened read-only, so it is caught here. fstat asks about the open
    // descriptor, so the answer holds for the very file read later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "the " + what + " " + path + " is not a file";
        ::close(fd);
        return -1;
    }
    if (size)
        *size = st.st_size;
    // The caller owns the descriptor and has to close it.
    return fd;
}

std::string size_fault(uint64_t size)
{
    if (size < MULTIBOOT_MIN_BYTES || size > MULTIBOOT_MAX_BYTES)
        return "a multiboot image is " + std::to_string(MULTIBOOT_MIN_BYTES) + " bytes to " +
               std::to_string(MULTIBOOT_MAX_BYTES / 1024) + " KiB, this one " +
               std::to_string(size);
    return "";
}

}  // namespace

std::string image_fault(const std::vector<uint8_t> &image)
{
    // The size comes first because the header bytes below are indexed without a bounds check.
    const std::string size = size_fault(image.size());
    if (!size.empty())
        return size;
    if (image[HEADER_FIXED_OFFSET] != HEADER_FIXED_VALUE) {
        char why[64];
        std::snprintf(why, sizeof why, "no GBA header (the byte at 0x%02X is not 0x%02X)", HEADER_FIXED_OFFSET,
                      HEADER_FIXED_VALUE);
        return why;
    }
    uint8_t sum = 0;
    for (size_t i = HEADER_TITLE_OFFSET; i < HEADER_COMPLEMENT_OFFSET; ++i)
        sum = (uint8_t)(sum + image[i]);
    // Sum, bias and complement together give 0 modulo 256.
    const uint8_t complement = (uint8_t)(0u - sum - HEADER_COMPLEMENT_BIAS);
    if (image[HEADER_COMPLEMENT_OFFSET] != complement)
        return "the GBA header's complement check fails";
    return "";
}

bool check_readable_file(const std::string &path, const std::string &what, std::string *error)
{
    const int fd = open_regular(path, what, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool check_image_file(const std::string &path, std::string *error)
{
    off_t size = 0;
    const int fd = open_regular(path, "image", error, &size);
    if (fd < 0)
        return false;
    // Testing the size before the buffer is allocated keeps a huge file out of memory.
    if (!size_fault((uint64_t)size).empty()) {
        *error = path + " is not a GBA image: " + size_fault((uint64_t)size);
        ::close(fd);
        return false;
    }
    std::vector<uint8_t> bytes((size_t)size);
    size_t got = 0;
    // One read may return fewer bytes than asked for, so the loop goes on from got; a call
    // interrupted by a signal is repeated.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = "cannot read the image " + path + " (" + std::strerror(errno) + ")";
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += (size_t)n;
    }
    ::close(fd);
    // If the file shrank after fstat, the unread tail is cut off, so image_fault judges the bytes
    // really read and not zero padding.
    bytes.resize(got);
    const std::string fault = image_fault(bytes);
    if (!fault.empty()) {
        *error = path + " is not a GBA image: " + fault;
        return false;
    }
    return true;
}

}  // namespace emu
