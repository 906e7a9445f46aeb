// The screenshots in docs/ are what the program shows now: rendered afresh
// from the image of this build, they match the committed files pixel for
// pixel. When the program's screens change, `make screenshots` updates them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>

#include "shell_quoted.h"

namespace {

// A new screenshot is compared only once its name is listed here; each name must exist both in the
// fresh output and in docs/.
const char *const FILES[] = {"screen-start.png", "screen-information.png", "screen-power-warning.png",
                             "screen-editor.png", "screen-clock-updated.png", "screen-clock-not-updated.png",
                             "screen-no-clock.png"};

bool read_png(const std::string &path, std::vector<uint8_t> *rgb, unsigned *w, unsigned *h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set after the header is read and before the size is taken, as PNG_IMAGE_SIZE depends on the
    // format. Decoding both files to RGB compares pixels, not compressed bytes: 240 x 160 gives
    // 115200 bytes.
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    *w = image.width;
    *h = image.height;
    return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

TEST(Screenshots, TheCommittedOnesShowTheProgramAsItIs)
{
    // A writable array, because mkdtemp() puts the real name in place of the X's.
    char tmpl[] = "/tmp/kestrin-shots-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    using test_support::shell_quoted;
    const std::string cmd = shell_quoted(KESTRIN_SCREENSHOTS_BINARY) + " --out " + shell_quoted(dir) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char *file : FILES) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> fresh, committed;
        unsigned fw = 0, fh = 0, cw = 0, ch = 0;
        ASSERT_TRUE(read_png(dir + "/" + file, &fresh, &fw, &fh));
        ASSERT_TRUE(read_png(std::string(KESTRIN_DOCS_DIR) + "/" + file, &committed, &cw, &ch))
            << "docs/" << file << " is missing: run make screenshots";
        EXPECT_EQ(fw, 240u);
        EXPECT_EQ(fh, 160u);
        // The sizes are compared as well, since pictures of different shapes can hold the same
        // number of bytes. EXPECT lets the loop go on, so one run names every outdated file it
        // reaches.
        EXPECT_TRUE(fw == cw && fh == ch && fresh == committed)
            << "docs/" << file << " is out of date: run make screenshots";
    }
    ASSERT_EQ(std::system(("rm -rf " + shell_quoted(dir)).c_str()), 0);
}

}  // namespace
