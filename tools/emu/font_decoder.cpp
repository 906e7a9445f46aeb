/*
 * Turns glyphs and screen cells into the same 64-bit ink masks, so that reading a cell is one
 * exact lookup. The constructor builds the table of masks, sorted and without duplicates, and
 * decode's binary search depends on that order.
 */
#include "font_decoder.h"

#include <algorithm>
#include <unordered_map>

namespace emu {

namespace {

constexpr size_t FONT_GLYPHS = 96;
constexpr size_t GLYPH_BYTES = 8;
constexpr int CELL = 8;
constexpr char FIRST_CHAR = 0x20;

}  // namespace

FontDecoder::FontDecoder(const std::vector<uint8_t> &font)
{
    if (font.size() != FONT_GLYPHS * GLYPH_BYTES)
        throw SessionError("a font file holds 96 glyphs of 8 bytes; this one has " +
                           std::to_string(font.size()) + " bytes");
    for (size_t g = 0; g < FONT_GLYPHS; ++g) {
        uint64_t mask = 0;
        // Row r fills bits 8r to 8r + 7: a byte 0x18 in row 1 adds 0x1800.
        for (int row = 0; row < CELL; ++row)
            mask |= (uint64_t)font[g * GLYPH_BYTES + row] << (8 * row);
        // Glyph 33 becomes 0x20 + 33 = 0x41, 'A'.
        const char c = g == FONT_GLYPHS - 1 ? PLACEHOLDER_CELL : (char)(FIRST_CHAR + g);
        glyphs_.emplace_back(mask, c);
    }
    // Two glyphs alike would make a cell ambiguous: the first one wins.
    std::stable_sort(glyphs_.begin(), glyphs_.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // unique compares neighbours only, hence the sort before it; the sort's stability keeps equal
    // masks in font order.
    glyphs_.erase(std::unique(glyphs_.begin(), glyphs_.end(),
                              [](const auto &a, const auto &b) { return a.first == b.first; }),
                  glyphs_.end());
}

FontDecoder FontDecoder::from_file(const std::string &path)
{
    const std::vector<uint8_t> bytes = read_file(path);
    try {
        return FontDecoder(bytes);
    } catch (const SessionError &e) {
        throw SessionError("the font " + path + " is not a console font: " + e.what());
    }
}

std::array<std::string, TEXT_ROWS> FontDecoder::decode(const uint32_t *pixels) const
{
    std::unordered_map<uint32_t, int> counts;
    // The top byte is dropped, so it cannot split one colour into two.
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
        ++counts[pixels[i] & 0xFFFFFF];
    const uint32_t background =
        std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
            return a.second < b.second;
        })->first;

    std::array<std::string, TEXT_ROWS> rows;
    for (int r = 0; r < TEXT_ROWS; ++r) {
        rows[r].assign(TEXT_COLUMNS, ' ');
        for (int c = 0; c < TEXT_COLUMNS; ++c) {
            // Bit 7 of a font byte is the leftmost pixel.
            uint64_t mask = 0;
            for (int y = 0; y < CELL; ++y)
                for (int x = 0; x < CELL; ++x) {
                    const uint32_t p = pixels[(r * CELL + y) * SCREEN_WIDTH + c * CELL + x] & 0xFFFFFF;
                    // The bit order matches the constructor's: the pixel at x = 0, y = 1 sets bit
                    // 15.
                    if (p != background)
                        mask |= (uint64_t)1 << (8 * y + (7 - x));
                }
            const auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), mask,
                                             [](const auto &g, uint64_t m) { return g.first < m; });
            // The search may stop at a larger mask or at the end, so equality is tested. A cell
            // without ink reads as a space even if the font has no blank glyph.
            if (it != glyphs_.end() && it->first == mask)
                rows[r][c] = it->second;
            else
                rows[r][c] = mask == 0 ? ' ' : UNKNOWN_CELL;
        }
    }
    return rows;
}

}  // namespace emu
