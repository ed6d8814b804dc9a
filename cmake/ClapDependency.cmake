# The CLAP headers (MIT licence) the CLAP plug-in and its test host compile against, CLAP 1.2.2.
#
# Taken from, in this order:
#   1. a folder given with -DSORVEL_CLAP_INCLUDE_DIR=/path (holding clap/clap.h; the native workflow
#      checks out the CLAP repository at its pinned commit);
#   2. the headers kept in this machine's cache from an earlier build
#      (${SORVEL_CACHE_DIR:-~/.cache/sorvel}/clap-headers/<source>);
#   3. Debian's lsp-plugins source package, which carries them (modules/lsp-3rd-party/include/clap),
#      fetched by scripts/debian-source.sh as JUCE is: only the headers and their licence are kept, in
#      the cache above, and the unpacked source tree (about 125 MB) is removed again.
# Sets SORVEL_CLAP_HEADERS (the folder above clap/), SORVEL_CLAP_LICENCE (its licence text) and
# SORVEL_CLAP_ORIGIN (what the notices say of where they came from).

set(SORVEL_CLAP_VERSION 1.2.2)
set(SORVEL_CLAP_DEBIAN_SOURCE trixie lsp-plugins 1.2.21)

set(SORVEL_CLAP_INCLUDE_DIR "" CACHE PATH "Folder holding clap/clap.h; empty takes them from Debian's lsp-plugins source package")

function(sorvel_clap_headers_version dir out)
    file(STRINGS "${dir}/clap/version.h" lines REGEX "#define CLAP_VERSION_(MAJOR|MINOR|REVISION) ")
    set(parts)
    foreach(name MAJOR MINOR REVISION)
        foreach(line IN LISTS lines)
            if(line MATCHES "CLAP_VERSION_${name} ([0-9]+)")
                list(APPEND parts ${CMAKE_MATCH_1})
            endif()
        endforeach()
    endforeach()
    list(JOIN parts "." version)
    set(${out} "${version}" PARENT_SCOPE)
endfunction()

set(clap_dir "${SORVEL_CLAP_INCLUDE_DIR}")
if(clap_dir)
    set(SORVEL_CLAP_ORIGIN "as given to the build")
    set(SORVEL_CLAP_LICENCE "")
    foreach(candidate "${clap_dir}/clap/LICENSE" "${clap_dir}/../LICENSE")
        if(EXISTS "${candidate}" AND NOT SORVEL_CLAP_LICENCE)
            set(SORVEL_CLAP_LICENCE "${candidate}")
        endif()
    endforeach()
else()
    if(DEFINED ENV{SORVEL_CACHE_DIR})
        set(cache "$ENV{SORVEL_CACHE_DIR}")
    elseif(DEFINED ENV{XDG_CACHE_HOME})
        set(cache "$ENV{XDG_CACHE_HOME}/sorvel")
    else()
        set(cache "$ENV{HOME}/.cache/sorvel")
    endif()
    list(GET SORVEL_CLAP_DEBIAN_SOURCE 1 package)
    list(GET SORVEL_CLAP_DEBIAN_SOURCE 2 upstream)
    set(kept "${cache}/clap-headers/${package}_${upstream}")
    if(NOT EXISTS "${kept}/clap/clap.h")
        message(STATUS "The CLAP headers: from Debian's source package ${package} ${upstream}")
        execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/debian-source.sh" ${SORVEL_CLAP_DEBIAN_SOURCE}
                        OUTPUT_VARIABLE tree OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
        set(headers "${tree}/modules/lsp-3rd-party/include/clap")
        if(NOT result EQUAL 0 OR NOT EXISTS "${headers}/clap.h")
            message(FATAL_ERROR "Could not get the CLAP headers (see above): give a folder holding clap/clap.h with "
                                "-DSORVEL_CLAP_INCLUDE_DIR=/path")
        endif()
        # Kept beside their final place and renamed once complete, so that a build stopped midway
        # leaves nothing half copied.
        file(REMOVE_RECURSE "${kept}.partial")
        file(COPY "${headers}" DESTINATION "${kept}.partial")
        file(WRITE "${kept}.partial/SOURCE" "${tree}\n")
        file(RENAME "${kept}.partial" "${kept}")
        file(REMOVE_RECURSE "${tree}")
    endif()
    file(STRINGS "${kept}/SOURCE" tree LIMIT_COUNT 1)
    get_filename_component(debian_version "${tree}" NAME)
    string(REPLACE "_" " (= " debian_version "${debian_version}")
    set(clap_dir "${kept}")
    set(SORVEL_CLAP_LICENCE "${kept}/clap/LICENSE")
    set(SORVEL_CLAP_ORIGIN "as Debian's source package ${debian_version}) carries them")
endif()

if(NOT EXISTS "${clap_dir}/clap/clap.h")
    message(FATAL_ERROR "No clap/clap.h in ${clap_dir}")
endif()
sorvel_clap_headers_version("${clap_dir}" found_version)
if(NOT found_version VERSION_EQUAL SORVEL_CLAP_VERSION)
    message(FATAL_ERROR "The CLAP headers in ${clap_dir} are CLAP ${found_version}; Sorvel builds on CLAP ${SORVEL_CLAP_VERSION}")
endif()
if(NOT SORVEL_CLAP_LICENCE)
    message(FATAL_ERROR "The CLAP headers in ${clap_dir} come without their licence (LICENSE)")
endif()
set(SORVEL_CLAP_HEADERS "${clap_dir}")
set(SORVEL_CLAP_ORIGIN "${SORVEL_CLAP_ORIGIN} (CLAP ${found_version})")
message(STATUS "CLAP ${found_version}: ${SORVEL_CLAP_HEADERS}")
