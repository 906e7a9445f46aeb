/*
 * Turns text into the fixed-length title of a cartridge, either byte for byte with make_title or
 * with backslash escapes decoded by parse_title. Both start from a zeroed title, so a shorter text
 * is filled up with zero bytes.
 */
#include "cart_title.h"

namespace chip_model {

// Text past the title's length is dropped without notice, where parse_title refuses it.
CartTitle make_title(const std::string &text)
{
    CartTitle title{};
    for (size_t i = 0; i < title.size() && i < text.size(); ++i)
        title[i] = (uint8_t)text[i];
    return title;
}

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Decodes into a local title and copies it out at the end, so a refused text leaves *title
// unchanged. The length limit counts decoded bytes: the four characters \x41 take one place.
bool parse_title(const std::string &text, CartTitle *title, std::string *error)
{
    CartTitle t{};
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
        int byte;
        if (text[i] != '\\') {
            byte = (uint8_t)text[i++];
        } else {
            if (++i >= text.size()) {
                *error = "the title ends in a lone backslash";
                return false;
            }
            const char c = text[i++];
            switch (c) {
            case 'n': byte = '\n'; break;
            case 't': byte = '\t'; break;
            case 'r': byte = '\r'; break;
            case 'a': byte = '\a'; break;
            case 'b': byte = '\b'; break;
            case 'f': byte = '\f'; break;
            case 'v': byte = '\v'; break;
            case 'e': byte = 0x1B; break;
            case '\\': byte = '\\'; break;
            case '"': byte = '"'; break;
            case '\'': byte = '\''; break;
            case '?': byte = '?'; break;
            case 'x': {
                int v = 0, count = 0;
                // At most two hex digits are read, so \x414 is the byte 0x41 followed by the
                // character 4.
                while (count < 2 && i < text.size() && hex_value(text[i]) >= 0) {
                    v = v * 16 + hex_value(text[i++]);
                    ++count;
                }
                if (count == 0) {
                    *error = "\\x in the title needs a hex digit";
                    return false;
                }
                byte = v;
                break;
            }
            default:
                // Up to three octal digits: \101 is 64 + 0 + 1 = 65, an A. Three digits can reach
                // 511, so anything above 255 is refused rather than cut to a byte.
                if (c >= '0' && c <= '7') {
                    int v = c - '0', count = 1;
                    while (count < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                        v = v * 8 + (text[i++] - '0');
                        ++count;
                    }
                    if (v > 0xFF) {
                        *error = "an octal escape in the title is above \\377";
                        return false;
                    }
                    byte = v;
                    break;
                }
                *error = std::string("unknown escape \\") + c + " in the title";
                return false;
            }
        }
        // Tested before the write, so a title of exactly the full length passes and the next byte
        // is refused.
        if (n == t.size()) {
            *error = "the title is longer than " + std::to_string(CART_TITLE_LEN) + " bytes";
            return false;
        }
        t[n++] = (uint8_t)byte;
    }
    *title = t;
    return true;
}

}  // namespace chip_model
