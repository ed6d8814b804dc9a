# The LV2 bundle, Sorvel.lv2: our own entry points (source/lv2) on Debian's LV2 headers (lv2-dev),
# linked to the shared code, and Turtle files written at build time from the same parameter table and
# port layout (tools/lv2-turtle). The bundle sits where JUCE puts its own formats' bundles, and the
# target carries JUCE's artefact property, so that installing, packaging and the tests find every
# format the same way.

find_path(SORVEL_LV2_INCLUDE_DIR lv2/core/lv2.h DOC "Folder holding the LV2 headers (Debian: lv2-dev)")
if(NOT SORVEL_LV2_INCLUDE_DIR)
    message(FATAL_ERROR "The LV2 headers are missing: install Debian's lv2-dev (scripts/setup.sh does)")
endif()

set(SORVEL_LV2_DEFINITIONS SORVEL_LV2_URI="${SORVEL_LV2_URI}" SORVEL_LV2_LEGACY_URI="${SORVEL_LV2_LEGACY_URI}")

add_executable(sorvel-lv2-turtle tools/lv2-turtle/WriteLv2Turtle.cpp)
target_include_directories(sorvel-lv2-turtle PRIVATE source ${SORVEL_LV2_INCLUDE_DIR})
target_compile_definitions(sorvel-lv2-turtle PRIVATE ${SORVEL_LV2_DEFINITIONS})
sorvel_apply_own_code_settings(sorvel-lv2-turtle)

set(lv2_bundle "${CMAKE_BINARY_DIR}/Sorvel_artefacts/$<CONFIG>/LV2/Sorvel.lv2")
# The entry points and what is behind them, compiled once for the bundle, the tests' programs and the
# fuzzer, with what it shares with the CLAP (Sorvel_WrapperCode).
set(SORVEL_LV2_SOURCES
    ${PROJECT_SOURCE_DIR}/source/lv2/Lv2Plugin.cpp
    ${PROJECT_SOURCE_DIR}/source/lv2/Lv2Instance.cpp
    ${PROJECT_SOURCE_DIR}/source/lv2/PatchMessages.cpp
    ${PROJECT_SOURCE_DIR}/source/lv2/Lv2Ui.cpp)
add_library(Sorvel_LV2_Code OBJECT ${SORVEL_LV2_SOURCES})
sorvel_link_shared_code(Sorvel_LV2_Code)
target_include_directories(Sorvel_LV2_Code PRIVATE ${SORVEL_LV2_INCLUDE_DIR})
target_compile_definitions(Sorvel_LV2_Code PRIVATE ${SORVEL_LV2_DEFINITIONS})
# Only the two entry points are exported (LV2_SYMBOL_EXPORT); every other symbol, JUCE's included,
# stays inside, so that two plug-ins built on different JUCEs can share a host.
set_target_properties(Sorvel_LV2_Code PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

add_library(Sorvel_LV2 MODULE $<TARGET_OBJECTS:Sorvel_LV2_Code> $<TARGET_OBJECTS:Sorvel_WrapperCode>)
sorvel_link_shared_code(Sorvel_LV2)
set_target_properties(Sorvel_LV2 PROPERTIES
    OUTPUT_NAME Sorvel
    LIBRARY_OUTPUT_DIRECTORY "${lv2_bundle}"
    JUCE_PLUGIN_ARTEFACT_FILE "${lv2_bundle}")
# Every symbol resolved at link time, so that a missing one fails the build rather than the host's
# load; sanitizer builds leave their runtime's symbols to the host (sorvel_allow_sanitizer_runtime_from_host).
if(NOT SORVEL_SANITIZERS)
    target_link_options(Sorvel_LV2 PRIVATE -Wl,--no-undefined)
endif()
sorvel_export_only(Sorvel_LV2 lv2_descriptor lv2ui_descriptor)
set(lv2_turtle "${lv2_bundle}/manifest.ttl" "${lv2_bundle}/dsp.ttl" "${lv2_bundle}/ui.ttl")
add_custom_command(OUTPUT ${lv2_turtle}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${lv2_bundle}"
    COMMAND sorvel-lv2-turtle "${lv2_bundle}" "$<TARGET_FILE_NAME:Sorvel_LV2>" "${PROJECT_VERSION}"
            "${SORVEL_COMPANY}" "${SORVEL_EMAIL}" "${SORVEL_WEBSITE}" "${SORVEL_BINARY_LICENCE_SPDX}"
    DEPENDS sorvel-lv2-turtle
    VERBATIM)
add_custom_target(Sorvel_LV2_Turtle DEPENDS ${lv2_turtle})
add_dependencies(Sorvel_LV2 Sorvel_LV2_Turtle)
