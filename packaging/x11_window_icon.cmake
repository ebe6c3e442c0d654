# SPDX-License-Identifier: MIT
# cmake -DICO=<file.ico> -DOUTPUT=<file.cpp> -P x11_window_icon.cmake
# Writes the program's icon as X11's _NET_WM_ICON holds it, from a .ico of
# 32-bit images that icotool made of the rendered icons: for each image its
# width and height, then its pixels as ARGB, row by row from the top.
file(READ ${ICO} hex HEX)

# The little-endian number of this many bytes at this byte offset.
function(number_at offset bytes result)
    set(value "")
    math(EXPR last "${bytes} - 1")
    foreach(index RANGE ${last})
        math(EXPR at "(${offset} + ${index}) * 2")
        string(SUBSTRING "${hex}" ${at} 2 byte)
        set(value "${byte}${value}")
    endforeach()
    math(EXPR value "0x${value}")
    set(${result} ${value} PARENT_SCOPE)
endfunction()

number_at(4 2 count)
set(cardinals "")
set(total 0)
math(EXPR last "${count} - 1")
foreach(image RANGE ${last})
    math(EXPR entry "6 + 16 * ${image}")
    math(EXPR entry_offset "${entry} + 12")
    number_at(${entry_offset} 4 bitmap)
    math(EXPR width_at "${bitmap} + 4")
    math(EXPR bits_at "${bitmap} + 14")
    number_at(${width_at} 4 width)
    number_at(${bits_at} 2 bits)
    # An icon's bitmap is twice as high as the image: its mask follows.
    set(height ${width})
    if(NOT bits EQUAL 32)
        message(FATAL_ERROR "${ICO}: image ${image} has ${bits} bits a pixel, not 32")
    endif()
    string(APPEND cardinals "    ${width}, ${height},\n")
    math(EXPR row_chars "${width} * 8")
    math(EXPR last_row "${height} - 1")
    # The bitmap's rows run from the bottom; its pixels are B, G, R, A.
    foreach(row RANGE ${last_row})
        math(EXPR at "(${bitmap} + 40) * 2 + (${last_row} - ${row}) * ${row_chars}")
        string(SUBSTRING "${hex}" ${at} ${row_chars} pixels)
        string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\3\\2\\1, " pixels "${pixels}")
        string(APPEND cardinals "    ${pixels}\n")
    endforeach()
    math(EXPR total "${total} + 2 + ${width} * ${height}")
endforeach()

file(WRITE ${OUTPUT} "// Made at build time from the program's icon: do not edit.
#include \"window_icon_x11.hpp\"

#include <array>

namespace hello_world {
namespace {

constexpr std::array<unsigned long, ${total}> cardinals{
${cardinals}};

}  // namespace

std::span<const unsigned long> windowIconCardinals()
{
    return cardinals;
}

}  // namespace hello_world
")
