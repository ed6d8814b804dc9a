# Which JUCE a build uses, and where it comes from.
#
# SORVEL_JUCE_MAJOR chooses the JUCE (the presets set it): 8, the framework the plug-in is written for
# and the default, or 7 (7.0.5 and later), which Debian 12 ships and the Windows cross build needs
# (JUCE 8 refuses MinGW). That JUCE is then taken from, in this order:
#   1. a JUCE source tree given with -DSORVEL_JUCE_SOURCE_DIR=/path/to/JUCE (the native Windows and
#      macOS builds; any checkout);
#   2. the installed JUCE package, when it is of that major version (Debian 12's juce-modules-source
#      is 7.0.5, Debian 13's is 8.0.6);
#   3. Debian's JUCE source package of that major version (the table below), fetched once by
#      scripts/debian-source.sh into a cache outside this tree; apt checks it against the archive's
#      signature, and it carries the same patches as Debian's installed JUCE.
# Whichever it is, its version must lie in the supported range. The build records the result:
#   SORVEL_JUCE_VERSION          e.g. 8.0.6
#   SORVEL_JUCE_DEBIAN_SOURCE    the Debian source package compiled in, e.g. "juce (= 8.0.6+ds-2)",
#                                empty for a JUCE that is not Debian's
#   SORVEL_JUCE_VERSION_HEX      the same as JUCE_VERSION in the code, e.g. 0x080006
#   SORVEL_VST3_SDK_VERSION      the VST3 SDK string that JUCE's VST3 wrapper publishes
#   SORVEL_VST3_SDK_DIR          the VST3 SDK that JUCE bundles (its interface headers serve our own hosts)
#   SORVEL_LV2_SDK_DIR           the LV2 SDK that JUCE bundles

set(SORVEL_JUCE_MAJOR 8 CACHE STRING "JUCE major version to build on: 8 or 7")
set_property(CACHE SORVEL_JUCE_MAJOR PROPERTY STRINGS 7 8)
set(SORVEL_JUCE_SOURCE_DIR "" CACHE PATH "A JUCE source tree; empty uses the installed JUCE package or Debian's source package")

set(SORVEL_JUCE_OLDEST 7.0.5)
set(SORVEL_JUCE_BEYOND 9.0.0)

# Debian's JUCE source package for each major version: suite and upstream version. Any Debian revision
# of it that the suite carries is taken (the newest); Built-Using records the one compiled in.
set(SORVEL_JUCE_DEBIAN_7 bookworm 7.0.5+ds)
set(SORVEL_JUCE_DEBIAN_8 trixie 8.0.6+ds)

# The SDK version string each JUCE's VST3 wrapper publishes (the tests expect exactly this; a JUCE
# not listed here has its SDK string checked by hand and added).
set(SORVEL_VST3_SDK_BY_JUCE
    "7.0.5|VST 3.7.2"
    "8.0.6|VST 3.7.12"
    "8.0.12|VST 3.8.0")

if(NOT SORVEL_JUCE_MAJOR MATCHES "^[78]$")
    message(FATAL_ERROR "SORVEL_JUCE_MAJOR must be 7 or 8, not '${SORVEL_JUCE_MAJOR}'")
endif()

function(sorvel_check_juce_version version origin)
    if(NOT version MATCHES "^${SORVEL_JUCE_MAJOR}\\.")
        message(FATAL_ERROR "This build asks for JUCE ${SORVEL_JUCE_MAJOR} (SORVEL_JUCE_MAJOR), and ${origin} is JUCE ${version}")
    endif()
    if(version VERSION_LESS SORVEL_JUCE_OLDEST OR NOT version VERSION_LESS SORVEL_JUCE_BEYOND)
        message(FATAL_ERROR "${origin} is JUCE ${version}; Sorvel builds on JUCE ${SORVEL_JUCE_OLDEST} up to, not including, ${SORVEL_JUCE_BEYOND}")
    endif()
endfunction()

# The version a JUCE source tree declares in its top-level project().
function(sorvel_juce_tree_version tree out)
    file(STRINGS "${tree}/CMakeLists.txt" line REGEX "^project\\(JUCE VERSION [0-9.]+" LIMIT_COUNT 1)
    if(NOT line MATCHES "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)")
        message(FATAL_ERROR "Not a JUCE source tree (no project(JUCE VERSION ...) in its CMakeLists.txt): ${tree}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(SORVEL_JUCE_DEBIAN_SOURCE "")
set(juce_tree "${SORVEL_JUCE_SOURCE_DIR}")

if(NOT juce_tree)
    if(APPLE OR (WIN32 AND NOT CMAKE_CROSSCOMPILING))
        message(FATAL_ERROR "Native Windows and macOS builds use a JUCE ${SORVEL_JUCE_MAJOR} source tree: "
                            "configure with -DSORVEL_JUCE_SOURCE_DIR=/path/to/JUCE")
    endif()
    # JUCE's package accepts only its exact version, so ask for the bare major version: no package
    # matches it, and CMake lists every installed one it considered. (A cross build looks in the build
    # machine's multiarch folder, where Debian keeps it; JUCE's tools run there.)
    find_package(JUCE ${SORVEL_JUCE_MAJOR} CONFIG QUIET
        PATHS /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
    set(installed_dir "")
    if(JUCE_FOUND) # a JUCE package that accepts any version of its major one
        get_filename_component(installed_dir "${JUCE_CONFIG}" DIRECTORY)
        set(installed_version "${JUCE_VERSION}")
    else()
        foreach(config version IN ZIP_LISTS JUCE_CONSIDERED_CONFIGS JUCE_CONSIDERED_VERSIONS)
            if(version MATCHES "^${SORVEL_JUCE_MAJOR}\\." AND NOT installed_dir)
                get_filename_component(installed_dir "${config}" DIRECTORY)
                set(installed_version "${version}")
            endif()
        endforeach()
    endif()

    if(installed_dir)
        sorvel_check_juce_version("${installed_version}" "the installed JUCE package (${installed_dir})")
        if(NOT JUCE_FOUND)
            find_package(JUCE ${installed_version} EXACT CONFIG REQUIRED PATHS "${installed_dir}" NO_DEFAULT_PATH)
        endif()
        set(SORVEL_JUCE_VERSION "${installed_version}")
        if(installed_dir MATCHES "^/usr/lib/")
            execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})" juce-modules-source
                            OUTPUT_VARIABLE SORVEL_JUCE_DEBIAN_SOURCE ERROR_QUIET RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                set(SORVEL_JUCE_DEBIAN_SOURCE "")
            endif()
        endif()
        message(STATUS "JUCE ${SORVEL_JUCE_VERSION}: the installed package (${installed_dir})")
    else()
        list(GET SORVEL_JUCE_DEBIAN_${SORVEL_JUCE_MAJOR} 0 suite)
        list(GET SORVEL_JUCE_DEBIAN_${SORVEL_JUCE_MAJOR} 1 upstream_version)
        message(STATUS "No JUCE ${SORVEL_JUCE_MAJOR} installed: using Debian's source package juce ${upstream_version}-* (${suite})")
        execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/debian-source.sh" ${suite} juce ${upstream_version}
                        OUTPUT_VARIABLE juce_tree OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
        if(NOT result EQUAL 0 OR NOT IS_DIRECTORY "${juce_tree}")
            message(FATAL_ERROR "Could not get JUCE ${SORVEL_JUCE_MAJOR} (see above). Install Debian's juce-modules-source of "
                                "that version, or give a JUCE source tree with -DSORVEL_JUCE_SOURCE_DIR=/path/to/JUCE")
        endif()
    endif()
endif()

if(juce_tree)
    if(NOT EXISTS "${juce_tree}/CMakeLists.txt")
        message(FATAL_ERROR "SORVEL_JUCE_SOURCE_DIR does not point at a JUCE source tree: ${juce_tree}")
    endif()
    sorvel_juce_tree_version("${juce_tree}" SORVEL_JUCE_VERSION)
    sorvel_check_juce_version("${SORVEL_JUCE_VERSION}" "the source tree ${juce_tree}")
    # A tree unpacked from Debian's source package knows its version (for Built-Using).
    if(EXISTS "${juce_tree}/debian/changelog")
        file(STRINGS "${juce_tree}/debian/changelog" entry LIMIT_COUNT 1)
        if(entry MATCHES "^([a-z0-9.+-]+) \\(([^)]+)\\)")
            set(SORVEL_JUCE_DEBIAN_SOURCE "${CMAKE_MATCH_1} (= ${CMAKE_MATCH_2})")
        endif()
    endif()
    add_subdirectory("${juce_tree}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
    message(STATUS "JUCE ${SORVEL_JUCE_VERSION}: the source tree ${juce_tree}")
endif()

string(REPLACE "." ";" parts "${SORVEL_JUCE_VERSION}")
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
math(EXPR SORVEL_JUCE_VERSION_HEX "(${major} << 16) | (${minor} << 8) | ${patch}" OUTPUT_FORMAT HEXADECIMAL)

# JUCE 8.0.11 moved the plug-in SDKs into a module of its own.
foreach(sdk VST3 LV2)
    set(marker pluginterfaces/vst/vsttypes.h)
    if(sdk STREQUAL "LV2")
        set(marker lv2/COPYING)
    endif()
    find_path(SORVEL_${sdk}_SDK_DIR ${marker} NO_CACHE REQUIRED NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
        PATHS "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/${sdk}_SDK"
              "${JUCE_MODULES_DIR}/juce_audio_processors_headless/format_types/${sdk}_SDK")
endforeach()

set(SORVEL_VST3_SDK_VERSION "")
foreach(entry IN LISTS SORVEL_VST3_SDK_BY_JUCE)
    if(entry MATCHES "^${SORVEL_JUCE_VERSION}\\|(.*)$")
        set(SORVEL_VST3_SDK_VERSION "${CMAKE_MATCH_1}")
    endif()
endforeach()

# Debian's JUCE (installed, or its source package) uses the system's libjpeg, libpng and zlib instead of
# JUCE's bundled copies. On Linux JUCE's module metadata links them; for Windows they are static builds
# of Debian's sources (windows/build-deps.sh).
if(SORVEL_JUCE_DEBIAN_SOURCE)
    set(SORVEL_JUCE_USES_SYSTEM_IMAGE_LIBRARIES ON)
else()
    set(SORVEL_JUCE_USES_SYSTEM_IMAGE_LIBRARIES OFF)
endif()

function(sorvel_link_image_libraries target)
    if(WIN32 AND SORVEL_JUCE_USES_SYSTEM_IMAGE_LIBRARIES)
        find_path(SORVEL_JPEG_INCLUDE jpeglib.h REQUIRED)
        find_library(SORVEL_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
        find_library(SORVEL_PNG_LIBRARY NAMES libpng.a REQUIRED)
        find_library(SORVEL_ZLIB_LIBRARY NAMES libz.a REQUIRED)
        target_include_directories(${target} PRIVATE ${SORVEL_JPEG_INCLUDE})
        target_link_libraries(${target} PRIVATE ${SORVEL_PNG_LIBRARY} ${SORVEL_JPEG_LIBRARY} ${SORVEL_ZLIB_LIBRARY})
    endif()
endfunction()
