# Keeps res/values/colors.json the one source of the interface's colours. Fails on
# - a colour literal (#RGB, #RRGGBB, #RRGGBBAA, rgb(), rgba(), hsl(), hsla()) in the interface's code
#   (ui/) and layouts (res/layout/), and in the other value files, which name colours as @color/<name>;
# - a colour in an image (res/images/*.svg) that is not one of the palette's, or a fill or stroke that
#   is not a palette colour or "none".
# Run as: cmake -DROOT=<source dir> -P check_colors.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
    message(FATAL_ERROR "ROOT is not set")
endif()

set(palette_file "${ROOT}/res/values/colors.json")
set(failures "")

# Every colour literal in text, as the list named by out.
function(color_literals text out)
    set(found "")
    string(REGEX MATCHALL "#[0-9A-Za-z_]+" tokens "${text}")
    foreach(token IN LISTS tokens)
        if(token MATCHES "^#([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]|[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]|[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])$")
            list(APPEND found "${token}")
        endif()
    endforeach()
    string(TOLOWER "${text}" lower)
    string(REGEX MATCHALL "(rgba?|hsla?)[ \t]*\\(" functions "${lower}")
    list(APPEND found ${functions})
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Code, layouts and the value files that refer to the palette.
set(sources "")
foreach(pattern ui/*.h ui/*.cpp ui/*.ui ui/*.qss res/layout/*.ui res/values/*.json)
    file(GLOB_RECURSE matched RELATIVE "${ROOT}" "${ROOT}/${pattern}")
    list(APPEND sources ${matched})
endforeach()
list(REMOVE_ITEM sources "res/values/colors.json")
foreach(source IN LISTS sources)
    file(READ "${ROOT}/${source}" text)
    color_literals("${text}" literals)
    foreach(literal IN LISTS literals)
        list(APPEND failures "${source}: colour literal '${literal}' (name a colour of res/values/colors.json)")
    endforeach()
endforeach()

# The palette, as upper-case #RRGGBB or #RRGGBBAA.
if(NOT EXISTS "${palette_file}")
    message(FATAL_ERROR "${palette_file} is missing")
endif()
file(READ "${palette_file}" palette_json)
string(JSON count LENGTH "${palette_json}")
set(palette "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON name MEMBER "${palette_json}" ${index})
    string(JSON value GET "${palette_json}" "${name}")
    string(TOUPPER "${value}" value)
    list(APPEND palette "${value}")
endforeach()

file(GLOB images RELATIVE "${ROOT}" "${ROOT}/res/images/*.svg")
foreach(image IN LISTS images)
    file(READ "${ROOT}/${image}" text)
    color_literals("${text}" literals)
    foreach(literal IN LISTS literals)
        string(TOUPPER "${literal}" upper)
        if(NOT upper IN_LIST palette)
            list(APPEND failures "${image}: '${literal}' is not a colour of the palette")
        endif()
    endforeach()
    # Named colours (fill="white") would slip past the palette.
    string(REGEX MATCHALL "(fill|stroke|stop-color|flood-color|color)[ \t]*[=:][ \t]*\"?[^\"; )]+" paints "${text}")
    foreach(paint IN LISTS paints)
        string(REGEX REPLACE "^[a-z-]+[ \t]*[=:][ \t]*\"?" "" value "${paint}")
        if(NOT value STREQUAL "none" AND NOT value MATCHES "^#")
            list(APPEND failures "${image}: paint '${paint}' is neither a palette colour nor none")
        endif()
    endforeach()
endforeach()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "Colours outside res/values/colors.json:\n  ${report}")
endif()
