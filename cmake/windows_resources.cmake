# Gives a Windows program its resources: the program icon (made at build time from the logo SVG with
# rsvg-convert and icotool, packages librsvg2-bin and icoutils), an application manifest and a version
# resource with the project's version.
#   qv_windows_program(<target> DESCRIPTION <text> EXECUTION_LEVEL asInvoker|requireAdministrator)

find_program(QV_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QV_ICOTOOL icotool REQUIRED)

set(QV_ICON_SOURCE ${PROJECT_SOURCE_DIR}/res/images/logo.svg)
set(QV_ICON ${CMAKE_BINARY_DIR}/generated/windows/qvsetup.ico)
# The sizes Windows picks from: list views and title bars up to the large-icon view.
set(QV_ICON_SIZES 16 20 24 32 40 48 64 256)
set(QV_ICON_COMMANDS)
set(QV_ICON_PNGS)
foreach(size IN LISTS QV_ICON_SIZES)
    set(png ${CMAKE_BINARY_DIR}/generated/windows/qvsetup-${size}.png)
    list(APPEND QV_ICON_COMMANDS COMMAND ${QV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${QV_ICON_SOURCE})
    list(APPEND QV_ICON_PNGS ${png})
endforeach()
# The 256-pixel image is stored as PNG, as Windows expects; the small ones as bitmaps.
list(TRANSFORM QV_ICON_PNGS PREPEND "--raw=" REGEX "-256\\.png$")
add_custom_command(
    OUTPUT ${QV_ICON}
    ${QV_ICON_COMMANDS}
    COMMAND ${QV_ICOTOOL} -c -o ${QV_ICON} ${QV_ICON_PNGS}
    DEPENDS ${QV_ICON_SOURCE}
    COMMENT "Making the program icon"
    VERBATIM)
add_custom_target(qv_windows_icon DEPENDS ${QV_ICON})

function(qv_windows_program target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESCRIPTION;EXECUTION_LEVEL" "")
    if(NOT ARG_DESCRIPTION OR NOT ARG_EXECUTION_LEVEL)
        message(FATAL_ERROR "qv_windows_program(${target}) needs DESCRIPTION and EXECUTION_LEVEL")
    endif()
    set(QV_PROGRAM_NAME ${target})
    set(QV_PROGRAM_DESCRIPTION "${ARG_DESCRIPTION}")
    set(QV_PROGRAM_EXECUTION_LEVEL ${ARG_EXECUTION_LEVEL})
    set(QV_PROGRAM_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
    set(QV_PROGRAM_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
    set(QV_PROGRAM_ICON ${QV_ICON})
    set(folder ${CMAKE_BINARY_DIR}/generated/windows/${target})
    set(QV_PROGRAM_MANIFEST ${folder}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/res/windows/program.manifest.in ${QV_PROGRAM_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/res/windows/program.rc.in ${folder}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${folder}/${target}.rc)
    # windres reads the icon and the manifest; the resource compile waits for them and reruns on change.
    set_source_files_properties(${folder}/${target}.rc PROPERTIES
        OBJECT_DEPENDS "${QV_ICON};${QV_PROGRAM_MANIFEST}")
    add_dependencies(${target} qv_windows_icon)
endfunction()
