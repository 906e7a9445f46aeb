/*
 * Writes one emulated frame to disk as an RGB image through libpng, converting and handing over a
 * row at a time, and reports success only after the file has closed without error.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "screen_size.h"

namespace emu {

bool write_png(const std::string &path, const uint32_t *pixels)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a fatal error by jumping back to this setjmp, so a failure in a later png_
    // call also ends in this branch.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(SCREEN_WIDTH * 3);
    const uint32_t *p = pixels;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const uint32_t c = p[y * SCREEN_WIDTH + x];
            // Red sits in the low byte: 0x00102030 becomes 0x30, 0x20, 0x10.
            row[x * 3 + 0] = (png_byte)(c & 0xFF);
            row[x * 3 + 1] = (png_byte)((c >> 8) & 0xFF);
            row[x * 3 + 2] = (png_byte)((c >> 16) & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes stdio's buffer, so a full disk may show only here.
    return std::fclose(f) == 0;
}

}  // namespace emu
