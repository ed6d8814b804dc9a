# Where JUCE comes from.
#
# Linux: Debian's juce-modules-source package (JUCE 7.0.5), found through its CMake config.
# Windows and macOS: a JUCE 8 source tree given with -DSORVEL_JUCE_SOURCE_DIR=/path/to/JUCE.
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
