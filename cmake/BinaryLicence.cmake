# What the binaries are conveyed under, which follows the JUCE compiled in: JUCE 8's modules are
# licensed under the AGPL-3.0 (or commercially), so JUCE 8 builds are conveyed under the AGPL-3.0; JUCE
# 7 builds use JUCE under its GPL-3.0 option and are conveyed under the GPL-3.0 (cmake/Licences.cmake
# says more). Decided here, before the targets whose metadata names it (the LV2's Turtle).
#   SORVEL_BINARY_LICENCE        GPL-3.0 or AGPL-3.0, as the notices name it
#   SORVEL_BINARY_LICENCE_SPDX   the same as an SPDX identifier
#   SORVEL_BINARY_LICENCE_TEXT   the licence's text

set(SORVEL_LICENCE_DIR "${PROJECT_SOURCE_DIR}/packaging/licenses")

if(SORVEL_JUCE_VERSION VERSION_LESS 8)
    set(SORVEL_BINARY_LICENCE GPL-3.0)
    set(binary_licence_dep5 GPL-3)
    set(SORVEL_BINARY_LICENCE_TEXT "${PROJECT_SOURCE_DIR}/LICENSE")
else()
    set(SORVEL_BINARY_LICENCE AGPL-3.0)
    set(binary_licence_dep5 AGPL-3)
    set(SORVEL_BINARY_LICENCE_TEXT "${SORVEL_LICENCE_DIR}/AGPL-3.0.txt")
endif()
set(SORVEL_BINARY_LICENCE_SPDX "${SORVEL_BINARY_LICENCE}-only")
