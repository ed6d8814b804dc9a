# Where `cmake --install` (and so every Linux package) puts Sorvel. The plug-in folders are where
# Debian's own plug-in packages install theirs and where Linux hosts look.
set(SORVEL_INSTALL_VST3_DIR "lib/vst3" CACHE STRING "VST3 bundles, relative to the install prefix")
set(SORVEL_INSTALL_LV2_DIR "lib/lv2" CACHE STRING "LV2 bundles, relative to the install prefix")

# What scripts/package.sh needs to know about this build, from the one place each fact is defined.
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/packaging/package.env" CONTENT "\
name=sorvel
product=${PROJECT_NAME}
version=${PROJECT_VERSION}
company=${SORVEL_COMPANY}
email=${SORVEL_EMAIL}
bundle_id=${SORVEL_BUNDLE_ID}
homepage=${SORVEL_WEBSITE}
lv2_uri=${SORVEL_LV2_URI}
summary='${SORVEL_SUMMARY}'
vst3_dir=${SORVEL_INSTALL_VST3_DIR}
lv2_dir=${SORVEL_INSTALL_LV2_DIR}
juce_version=${SORVEL_JUCE_VERSION}
juce_debian_source='${SORVEL_JUCE_DEBIAN_SOURCE}'
vst3_sdk='${SORVEL_VST3_SDK_VERSION}'
licence=${SORVEL_BINARY_LICENCE}
copyright='Copyright (C) ${SORVEL_COPYRIGHT_YEARS} ${SORVEL_COMPANY}'
")

if(NOT (UNIX AND NOT APPLE) OR CMAKE_CROSSCOMPILING)
    return()
endif()

include(GNUInstallDirs)

function(sorvel_install_bundle target destination)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION "${destination}" USE_SOURCE_PERMISSIONS)
endfunction()

sorvel_install_bundle(Sorvel_VST3 "${SORVEL_INSTALL_VST3_DIR}")
sorvel_install_bundle(Sorvel_LV2 "${SORVEL_INSTALL_LV2_DIR}")
install(PROGRAMS "$<TARGET_FILE:Sorvel_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME sorvel)
if(TARGET sorvel-render)
    install(TARGETS sorvel-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

# The desktop entry and its icon, so that the Standalone shows in menus.
install(FILES packaging/linux/sorvel.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES packaging/linux/sorvel.svg DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# Manual pages and the changelog, compressed as Debian keeps them (gzip -n: no name or time inside,
# so the bytes depend on the text only).
set(compressed)
foreach(page sorvel.1 sorvel-render.1)
    configure_file("packaging/linux/${page}.in" "${CMAKE_BINARY_DIR}/packaging/${page}" @ONLY)
    list(APPEND compressed "${CMAKE_BINARY_DIR}/packaging/${page}")
endforeach()
configure_file(packaging/linux/changelog "${CMAKE_BINARY_DIR}/packaging/changelog" COPYONLY)
list(APPEND compressed "${CMAKE_BINARY_DIR}/packaging/changelog")

set(gzipped)
foreach(file IN LISTS compressed)
    add_custom_command(OUTPUT "${file}.gz" COMMAND gzip -9nf -k "${file}" DEPENDS "${file}" VERBATIM)
    list(APPEND gzipped "${file}.gz")
endforeach()
add_custom_target(sorvel_packaging_files ALL DEPENDS ${gzipped})

install(FILES "${CMAKE_BINARY_DIR}/packaging/sorvel.1.gz" "${CMAKE_BINARY_DIR}/packaging/sorvel-render.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_BINARY_DIR}/packaging/copyright" "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/sorvel")
