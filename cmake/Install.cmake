# Where `cmake --install` (and so every Linux package) puts Sorvel. The plug-in folders are where
# Debian's own plug-in packages install theirs and where Linux hosts look.
set(SORVEL_INSTALL_VST3_DIR "lib/vst3" CACHE STRING "VST3 bundles, relative to the install prefix")
set(SORVEL_INSTALL_LV2_DIR "lib/lv2" CACHE STRING "LV2 bundles, relative to the install prefix")
set(SORVEL_INSTALL_CLAP_DIR "lib/clap" CACHE STRING "CLAP plug-ins, relative to the install prefix")

# What the packaging scripts need to know about this build (packaging/package.env.in), and where the
# build put what they pack. A multi-configuration generator (Visual Studio, Xcode) writes each
# configuration to a folder of its own: the packages come from Release.
set(SORVEL_PACKAGE_VST3_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Sorvel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(SORVEL_PACKAGE_CLAP_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Sorvel_CLAP,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(SORVEL_PACKAGE_MODULE_USERS "")
if(WIN32)
    set(SORVEL_PACKAGE_MODULE_USERS "$<TARGET_FILE:sorvel_module_users>")
endif()
get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
set(package_env_condition 1)
if(multi_config)
    set(package_env_condition "$<CONFIG:Release>")
endif()
configure_file(packaging/package.env.in "${CMAKE_BINARY_DIR}/packaging/package.env.genex" @ONLY)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/packaging/package.env" INPUT "${CMAKE_BINARY_DIR}/packaging/package.env.genex"
     CONDITION "${package_env_condition}")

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
# A CLAP plug-in on Linux is one file, loaded by hosts, not run.
install(FILES "$<TARGET_FILE:Sorvel_CLAP>" DESTINATION "${SORVEL_INSTALL_CLAP_DIR}")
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
