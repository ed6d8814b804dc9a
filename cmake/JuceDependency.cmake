# Where JUCE comes from.
#
# Linux: Debian's juce-modules-source package (JUCE 7.0.5), found through its CMake config.
# Windows x64 cross-built on Linux (preset windows-cross): the same package; its juceaide runs on the
# build machine, and the image libraries it leaves out come from windows/build-deps.sh.
# Windows and macOS natively: a JUCE 8 source tree given with -DSORVEL_JUCE_SOURCE_DIR=/path/to/JUCE.
# Debian's package has no Audio Unit wrapper, so a macOS build without a source tree stops here.

if(SORVEL_JUCE_SOURCE_DIR)
    if(NOT EXISTS "${SORVEL_JUCE_SOURCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "SORVEL_JUCE_SOURCE_DIR does not point at a JUCE source tree: ${SORVEL_JUCE_SOURCE_DIR}")
    endif()
    add_subdirectory("${SORVEL_JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    if(APPLE)
        message(FATAL_ERROR "macOS builds need a JUCE source tree for the Audio Unit wrapper: "
                            "configure with -DSORVEL_JUCE_SOURCE_DIR=/path/to/JUCE")
    endif()
    find_package(JUCE 7.0.5 CONFIG REQUIRED)
endif()

# Debian's modules use the system's libjpeg, libpng and zlib instead of JUCE's bundled copies. On Linux
# JUCE's module metadata links them; for Windows they are static builds of Debian's sources.
function(sorvel_link_image_libraries target)
    if(WIN32 AND NOT SORVEL_JUCE_SOURCE_DIR)
        find_path(SORVEL_JPEG_INCLUDE jpeglib.h REQUIRED)
        find_library(SORVEL_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
        find_library(SORVEL_PNG_LIBRARY NAMES libpng.a REQUIRED)
        find_library(SORVEL_ZLIB_LIBRARY NAMES libz.a REQUIRED)
        target_include_directories(${target} PRIVATE ${SORVEL_JPEG_INCLUDE})
        target_link_libraries(${target} PRIVATE ${SORVEL_PNG_LIBRARY} ${SORVEL_JPEG_LIBRARY} ${SORVEL_ZLIB_LIBRARY})
    endif()
endfunction()
