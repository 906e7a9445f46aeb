# The console images, built from the host build: the console font is
# converted here (KestrinFont.cmake), then each console build runs as an
# external project with the cross toolchain and is given the font's tiles:
# the GBA's multiboot image, and the DS image (platform/nds).
#
# Sets in the including scope:
#   KESTRIN_IMAGE      the finished multiboot image
#   KESTRIN_IMAGE_ELF  the ELF it was made from (symbols, disassembly)
#   KESTRIN_NDS_IMAGE  the finished DS image (.nds)
#   KESTRIN_NDS_ARM9_ELF, KESTRIN_NDS_ARM7_ELF  the ELFs of its two parts
#   KESTRIN_FONT_BIN   the 1bpp glyph table, 96 glyphs x 8 bytes
#   KESTRIN_FONT_TILES the same glyphs as the console's 4-bit tiles (1 KiB)
#   KESTRIN_LOGO_USED  the logo file the header was made with, or empty
# and the targets kestrin_font, kestrin_image and kestrin_nds_image.
include(ExternalProject)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(kestrin_tools ${CMAKE_CURRENT_LIST_DIR}/../tools/build)

# ---- Font ----
include(${CMAKE_CURRENT_LIST_DIR}/KestrinFont.cmake)

# ---- Logo ----
# The bytes belong to the console's maker and are never committed. In order:
# the cache variable, the environment variable, the copy beside the repo.
set(KESTRIN_LOGO "" CACHE FILEPATH
    "156-byte logo file, or a cartridge image holding the logo at 0x04 (also the KESTRIN_LOGO environment variable)")
set(shared_logo ${CMAKE_SOURCE_DIR}/../shared/data/gba-logo.bin)
if(KESTRIN_LOGO)
    set(KESTRIN_LOGO_USED ${KESTRIN_LOGO})
elseif(NOT "$ENV{KESTRIN_LOGO}" STREQUAL "")
    set(KESTRIN_LOGO_USED $ENV{KESTRIN_LOGO})
elseif(EXISTS ${shared_logo})
    get_filename_component(KESTRIN_LOGO_USED ${shared_logo} ABSOLUTE)
else()
    set(KESTRIN_LOGO_USED "")
endif()
if(KESTRIN_LOGO_USED)
    execute_process(
        COMMAND ${Python3_EXECUTABLE} -B ${kestrin_tools}/make_header.py --check-logo ${KESTRIN_LOGO_USED}
        RESULT_VARIABLE logo_result ERROR_VARIABLE logo_error ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT logo_result EQUAL 0)
        message(FATAL_ERROR "${logo_error}\nKESTRIN_LOGO must name the 156-byte logo, or a cartridge "
            "image that holds it at offset 0x04.")
    endif()
endif()
# Said at the first configure of a tree and when the logo changes, not at
# each of the reconfigures that `make run` and `make test` start.
if(NOT DEFINED KESTRIN_LOGO_SAID OR NOT KESTRIN_LOGO_SAID STREQUAL "${KESTRIN_LOGO_USED}")
    if(KESTRIN_LOGO_USED)
        message(STATUS "Kestrin: header logo from ${KESTRIN_LOGO_USED}")
    else()
        message(NOTICE "Kestrin: no logo file (set KESTRIN_LOGO to a 156-byte logo file or to a cartridge "
            "image); the image's logo area stays zero. Emulators mostly start such an image (they mostly do "
            "not check the logo); a console's BIOS refuses it over a link cable; whether a flash cart's loader "
            "starts it is up to the loader.")
    endif()
    set(KESTRIN_LOGO_SAID "${KESTRIN_LOGO_USED}" CACHE INTERNAL "the logo the last configure spoke of")
endif()

# ---- Image ----
# build/host, the tree the Makefile drives, puts the images at build/; any
# other tree keeps its own.
if(CMAKE_BINARY_DIR STREQUAL "${CMAKE_SOURCE_DIR}/build/host")
    set(default_image_dir ${CMAKE_SOURCE_DIR}/build)
else()
    set(default_image_dir ${CMAKE_BINARY_DIR})
endif()
set(KESTRIN_IMAGE ${default_image_dir}/kestrin.mb.gba CACHE FILEPATH "Where the finished multiboot image goes")
set(kestrin_gba_dir ${CMAKE_BINARY_DIR}/gba)
set(KESTRIN_IMAGE_ELF ${kestrin_gba_dir}/platform/gba/kestrin.elf)

ExternalProject_Add(kestrin_image
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${kestrin_gba_dir}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake
        -DKESTRIN_IMAGE=${KESTRIN_IMAGE}
        -DKESTRIN_FONT_TILES=${KESTRIN_FONT_TILES}
        -DKESTRIN_LOGO=${KESTRIN_LOGO_USED}
        -DPython3_EXECUTABLE=${Python3_EXECUTABLE}
    INSTALL_COMMAND ""
    # Its own build decides what is out of date.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${KESTRIN_IMAGE} ${KESTRIN_IMAGE_ELF}
    DEPENDS kestrin_font)

# ---- DS image ----
# The same tree, configured for the DS: the ARM9 and ARM7 parts and the .nds
# made of them, beside the multiboot image.
set(KESTRIN_NDS_IMAGE ${default_image_dir}/kestrin.nds CACHE FILEPATH "Where the finished DS image goes")
set(kestrin_nds_dir ${CMAKE_BINARY_DIR}/nds)
set(KESTRIN_NDS_ARM9_ELF ${kestrin_nds_dir}/platform/nds/kestrin_arm9.elf)
set(KESTRIN_NDS_ARM7_ELF ${kestrin_nds_dir}/platform/nds/kestrin_arm7.elf)

ExternalProject_Add(kestrin_nds_image
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${kestrin_nds_dir}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake
        -DKESTRIN_CROSS_TARGET=nds
        -DKESTRIN_NDS_IMAGE=${KESTRIN_NDS_IMAGE}
        -DKESTRIN_FONT_TILES=${KESTRIN_FONT_TILES}
        -DKESTRIN_FONT_BIN=${KESTRIN_FONT_BIN}
        -DKESTRIN_LOGO=${KESTRIN_LOGO_USED}
        -DPython3_EXECUTABLE=${Python3_EXECUTABLE}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${KESTRIN_NDS_IMAGE} ${KESTRIN_NDS_ARM9_ELF} ${KESTRIN_NDS_ARM7_ELF}
    DEPENDS kestrin_font)
