# The console font, converted by tools/build/make_font.py from a PC Screen
# Font into two files at the top of this build tree:
#   KESTRIN_FONT_BIN   the 1bpp glyph table, 96 glyphs x 8 bytes (the emulator
#                      tool and the tests decode the screen with it)
#   KESTRIN_FONT_TILES the same glyphs as the console's 4-bit tiles (1 KiB)
# and the target kestrin_font. The host build includes this and hands the
# tiles to the console build, which includes it only when configured on its
# own, so a build converts the font once.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KESTRIN_FONT_PSF /usr/share/consolefonts/Lat15-VGA8.psf.gz CACHE FILEPATH
    "8x8 PC Screen Font (version 1) for the console")
set(KESTRIN_FONT_BIN ${CMAKE_BINARY_DIR}/kestrin-font.bin)
set(KESTRIN_FONT_TILES ${CMAKE_BINARY_DIR}/kestrin-font-tiles.bin)
set(font_converter ${CMAKE_CURRENT_LIST_DIR}/../tools/build/make_font.py)
add_custom_command(OUTPUT ${KESTRIN_FONT_BIN} ${KESTRIN_FONT_TILES}
    COMMAND ${Python3_EXECUTABLE} ${font_converter} ${KESTRIN_FONT_PSF} ${KESTRIN_FONT_BIN}
        --tiles ${KESTRIN_FONT_TILES}
    DEPENDS ${font_converter} ${KESTRIN_FONT_PSF}
    COMMENT "Converting the console font"
    VERBATIM)
add_custom_target(kestrin_font ALL DEPENDS ${KESTRIN_FONT_BIN} ${KESTRIN_FONT_TILES})
