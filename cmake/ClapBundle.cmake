# The CLAP plug-in, Sorvel.clap: our own entry points (source/clap) on the CLAP headers
# (cmake/ClapDependency.cmake), linked to the shared code. On Linux and Windows it is one shared
# library named Sorvel.clap; on macOS a bundle of that name, as CLAP hosts there expect. It sits where
# JUCE puts its own formats' bundles, and the target carries JUCE's artefact property, so that
# installing, packaging and the tests find every format the same way.

include(${CMAKE_CURRENT_LIST_DIR}/ClapDependency.cmake)

set(SORVEL_CLAP_ID "${SORVEL_BUNDLE_ID}")
set(SORVEL_CLAP_DEFINITIONS
    SORVEL_CLAP_ID="${SORVEL_CLAP_ID}" SORVEL_COMPANY="${SORVEL_COMPANY}" SORVEL_WEBSITE="${SORVEL_WEBSITE}"
    SORVEL_VERSION="${PROJECT_VERSION}" SORVEL_SUMMARY="${SORVEL_SUMMARY}")

# The entry points and what is behind them, compiled once for the bundle, the tests' programs and the
# fuzzer, with the seam to the host's threads that the LV2 uses too
# (Sorvel_WrapperCode).
set(SORVEL_CLAP_SOURCES
    ${PROJECT_SOURCE_DIR}/source/clap/ClapEntry.cpp
    ${PROJECT_SOURCE_DIR}/source/clap/ClapInstance.cpp
    ${PROJECT_SOURCE_DIR}/source/clap/ClapEditor.cpp)
add_library(Sorvel_CLAP_Code OBJECT ${SORVEL_CLAP_SOURCES})
sorvel_link_shared_code(Sorvel_CLAP_Code)
target_include_directories(Sorvel_CLAP_Code SYSTEM PRIVATE ${SORVEL_CLAP_HEADERS})
target_compile_definitions(Sorvel_CLAP_Code PRIVATE ${SORVEL_CLAP_DEFINITIONS})
# Only clap_entry is exported (CLAP_EXPORT); every other symbol, JUCE's included, stays inside, so that
# two plug-ins built on different JUCEs can share a host.
set_target_properties(Sorvel_CLAP_Code PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

set(clap_folder "${CMAKE_BINARY_DIR}/Sorvel_artefacts/$<CONFIG>/CLAP")
add_library(Sorvel_CLAP MODULE $<TARGET_OBJECTS:Sorvel_CLAP_Code> $<TARGET_OBJECTS:Sorvel_WrapperCode>)
sorvel_link_shared_code(Sorvel_CLAP)
set_target_properties(Sorvel_CLAP PROPERTIES
    OUTPUT_NAME Sorvel
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${clap_folder}")
if(APPLE)
    set_target_properties(Sorvel_CLAP PROPERTIES
        BUNDLE TRUE
        BUNDLE_EXTENSION clap
        MACOSX_BUNDLE_GUI_IDENTIFIER "${SORVEL_BUNDLE_ID}.clap"
        MACOSX_BUNDLE_BUNDLE_NAME Sorvel
        MACOSX_BUNDLE_BUNDLE_VERSION "${PROJECT_VERSION}"
        MACOSX_BUNDLE_SHORT_VERSION_STRING "${PROJECT_VERSION}"
        JUCE_PLUGIN_ARTEFACT_FILE "${clap_folder}/Sorvel.clap")
else()
    set_target_properties(Sorvel_CLAP PROPERTIES JUCE_PLUGIN_ARTEFACT_FILE "${clap_folder}/Sorvel.clap")
endif()
# Every symbol resolved at link time, so that a missing one fails the build rather than the host's
# load; sanitizer builds leave their runtime's symbols to the host (sorvel_allow_sanitizer_runtime_from_host).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT SORVEL_SANITIZERS)
    target_link_options(Sorvel_CLAP PRIVATE -Wl,--no-undefined)
endif()
# Hidden visibility leaves the C++ library's template instances and the fonts' data exported on Linux.
sorvel_export_only(Sorvel_CLAP clap_entry)
