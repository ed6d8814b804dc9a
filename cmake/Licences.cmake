# The licences of what a build's binaries contain, for every package made from the build.
#
# The JUCE a build uses (cmake/JuceDependency.cmake) decides the licence its binaries are conveyed
# under: JUCE 8's modules are licensed under the AGPL-3.0 (or commercially), and section 13 of the
# GPL-3.0 lets our GPL-3.0-or-later code be combined with them, so JUCE 8 builds are conveyed under the
# AGPL-3.0; JUCE 7 builds use JUCE under its GPL-3.0 option and are conveyed under the GPL-3.0. The
# JUCE version and the platform also decide what else is compiled in.
#
# Written into <build>/packaging/:
#   LICENSE.txt  the full text of the licence the binaries are conveyed under
#   NOTICES.txt  every component the binaries contain, with its copyright and licence, and every
#                licence's full text: for systems without Debian's common licences (the Windows and
#                macOS packages, the Linux archive)
#   copyright    the Debian machine-readable copyright file: our source file by file, what is
#                compiled in from elsewhere in its header, each licence's text or where Debian keeps it
#
# Components compiled in from elsewhere, one list each: title, copyright holders, licence (DEP-5
# short name), and the file whose text is its notice.

# The licence itself: cmake/BinaryLicence.cmake.


set(juce_origin "JUCE ${SORVEL_JUCE_VERSION}")
if(SORVEL_JUCE_DEBIAN_SOURCE)
    set(juce_origin "${juce_origin}, as Debian packages it (source package ${SORVEL_JUCE_DEBIAN_SOURCE})")
endif()
set(vst3_dir "${SORVEL_VST3_SDK_DIR}")
string(REGEX REPLACE "^VST " "" vst3_version "${SORVEL_VST3_SDK_VERSION}")
if(NOT vst3_version)
    set(vst3_version "bundled with JUCE ${SORVEL_JUCE_VERSION}")
endif()

set(SORVEL_COMPONENTS)
macro(sorvel_component id title holders licence notice)
    list(APPEND SORVEL_COMPONENTS ${id})
    set(component_${id}_title "${title}")
    set(component_${id}_holders "${holders}")
    set(component_${id}_licence "${licence}")
    set(component_${id}_notice "${notice}")
endmacro()

if(SORVEL_JUCE_VERSION VERSION_LESS 8)
    sorvel_component(juce "${juce_origin}: the modules compiled in, used under their GPL-3.0 option (juce_core, juce_events, juce_audio_basics and juce_audio_devices: ISC)"
        "2022 Raw Material Software Limited" "GPL-3 and ISC" "${SORVEL_LICENCE_DIR}/ISC.txt")
else()
    sorvel_component(juce "${juce_origin}: the modules compiled in"
        "Raw Material Software Limited" "AGPL-3" "")
endif()
# The SDK says its own licence: dual GPL-3.0 and Steinberg's before 3.8, MIT from 3.8 on.
file(STRINGS "${vst3_dir}/LICENSE.txt" vst3_mit LIMIT_COUNT 1 REGEX "^MIT License")
if(NOT vst3_mit)
    sorvel_component(vst3 "VST3 SDK ${vst3_version}: the interfaces and helpers JUCE's VST3 wrapper compiles in, used under the GPL-3.0 (its base library: BSD-3-clause)"
        "Steinberg Media Technologies GmbH" "GPL-3 and BSD-3-clause" "${vst3_dir}/LICENSE.txt")
else()
    sorvel_component(vst3 "VST3 SDK ${vst3_version}: the interfaces and helpers JUCE's VST3 wrapper compiles in"
        "Steinberg Media Technologies GmbH" "Expat" "${vst3_dir}/LICENSE.txt")
endif()
sorvel_component(pslextensions "PreSonus plug-in extensions: interface headers JUCE's VST3 wrapper compiles in"
    "PreSonus Software Ltd" "public-domain" "")
if(TARGET Sorvel_LV2)
    sorvel_component(lv2 "LV2: the headers the LV2 plug-in compiles in, as Debian packages them (lv2-dev)"
        "2006-2020 Steve Harris, David Robillard; 2000-2002 Richard W.E. Furse, Paul Barton-Davis, Stefan Westerfeld"
        "ISC" "${SORVEL_LICENCE_DIR}/ISC.txt")
endif()
if(TARGET Sorvel_CLAP)
    sorvel_component(clap "CLAP: the headers the CLAP plug-in compiles in, ${SORVEL_CLAP_ORIGIN}"
        "2021 Alexandre BIQUE" "Expat" "${SORVEL_CLAP_LICENCE}")
endif()
if(NOT SORVEL_JUCE_VERSION VERSION_LESS 8)
    sorvel_component(harfbuzz "HarfBuzz: text shaping, inside JUCE's graphics module"
        "2010-2022 Google, Inc.; 2004-2023 Red Hat, Inc.; 2005-2023 Behdad Esfahbod; and others (see its notice)"
        "MIT~old" "${JUCE_MODULES_DIR}/juce_graphics/fonts/harfbuzz/COPYING")
    sorvel_component(sheenbidi "SheenBidi: the Unicode bidirectional algorithm, inside JUCE's graphics module"
        "Muhammad Tayyab Akram" "Apache-2.0" "${JUCE_MODULES_DIR}/juce_graphics/unicode/sheenbidi/LICENSE")
endif()
# The AU wrapper compiles Apple's AudioUnitSDK in (JUCE keeps it inside its plug-in client module).
if("AU" IN_LIST SORVEL_FORMATS)
    sorvel_component(audiounitsdk "Apple's AudioUnitSDK: the Audio Unit base classes JUCE's AU wrapper compiles in"
        "2000-2021 Apple Inc." "Apache-2.0" "${JUCE_MODULES_DIR}/juce_audio_plugin_client/AU/AudioUnitSDK/LICENSE.txt")
endif()
# The typefaces as the build embedded them: cut down to the characters the editor draws where fontTools'
# pyftsubset was found (cmake/Fonts.cmake), whole where it was not.
if(SORVEL_PYFTSUBSET)
    set(font_form "cut down to Latin characters")
else()
    set(font_form "whole")
endif()
foreach(family anton cousine montserrat)
    file(STRINGS "${SORVEL_FONT_PACKAGES}/${family}/LICENSE_FONT" holder LIMIT_COUNT 1 REGEX "^Copyright")
    string(REGEX REPLACE "^Copyright " "" holder "${holder}")
    string(SUBSTRING "${family}" 0 1 initial)
    string(TOUPPER "${initial}" initial)
    string(SUBSTRING "${family}" 1 -1 rest)
    sorvel_component(font_${family} "The ${initial}${rest} typeface, embedded in the editor ${font_form}"
        "${holder}" "OFL-1.1" "${SORVEL_FONT_PACKAGES}/${family}/LICENSE_FONT")
endforeach()
# A JUCE that is not Debian's compiles its own copies of libjpeg, libpng and zlib in.
if(NOT SORVEL_JUCE_USES_SYSTEM_IMAGE_LIBRARIES)
    sorvel_component(jpeglib "The IJG JPEG library, inside JUCE's graphics module"
        "1991-2013 Thomas G. Lane, Guido Vollbeding" "IJG" "${JUCE_MODULES_DIR}/juce_graphics/image_formats/jpglib/README")
    sorvel_component(pnglib "libpng, inside JUCE's graphics module"
        "1995-2024 The PNG Reference Library Authors" "Libpng" "${JUCE_MODULES_DIR}/juce_graphics/image_formats/pnglib/LICENSE")
    sorvel_component(zlib "zlib, inside JUCE's core module"
        "1995-2024 Jean-loup Gailly and Mark Adler" "Zlib" "${JUCE_MODULES_DIR}/juce_core/zip/zlib/README")
endif()

# The Windows cross build links the compiler's runtime and the image libraries statically: their
# notices are Debian's, from the packages on the build machine (windows/build-deps.sh keeps those of
# the libraries it builds from Debian's sources).
if(WIN32 AND MINGW)
    function(sorvel_debian_version package out)
        execute_process(COMMAND dpkg-query -W -f=\${Version} ${package} OUTPUT_VARIABLE version ERROR_QUIET)
        set(${out} "${version}" PARENT_SCOPE)
    endfunction()
    set(deps_licences "${SORVEL_WINDOWS_DEPS_PREFIX}/share/licenses")
    foreach(library libjpeg-turbo libpng)
        file(STRINGS "${deps_licences}/${library}/VERSION" version_${library})
    endforeach()
    sorvel_debian_version(mingw-w64-x86-64-dev mingw_version)
    sorvel_debian_version(gcc-mingw-w64-x86-64-posix-runtime gcc_version)
    sorvel_debian_version(libz-mingw-w64-dev zlib_version)

    # The GCC runtime's notice: the exception that lets its libraries be combined with our code.
    file(STRINGS /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright gcc_lines)
    set(exception "libgcc and libstdc++ are licensed under the GNU General Public License, version 3\n(below), with the GCC Runtime Library Exception, version 3.1:\n\n")
    set(inside FALSE)
    foreach(line IN LISTS gcc_lines)
        if(line STREQUAL "GCC RUNTIME LIBRARY EXCEPTION")
            set(inside TRUE)
        endif()
        if(inside)
            string(APPEND exception "${line}\n")
        endif()
        if(inside AND line MATCHES "requirements of the license of GCC\\.$")
            break()
        endif()
    endforeach()
    file(WRITE "${CMAKE_BINARY_DIR}/packaging/gcc-runtime-exception.txt" "${exception}")

    sorvel_component(mingw "The mingw-w64 runtime (its C start-up code and winpthreads), Debian's mingw-w64-x86-64-dev ${mingw_version}, linked statically"
        "the mingw-w64 project and others (see its notice)" "ZPL-2.1 and Expat and public-domain"
        "/usr/share/doc/mingw-w64-x86-64-dev/copyright")
    sorvel_component(gcc "libgcc and libstdc++, Debian's gcc-mingw-w64-x86-64-posix-runtime ${gcc_version}, linked statically"
        "the Free Software Foundation" "GPL-3 with GCC-exception-3.1" "${CMAKE_BINARY_DIR}/packaging/gcc-runtime-exception.txt")
    sorvel_component(libjpeg "libjpeg-turbo, built from Debian's source package ${version_libjpeg-turbo}, linked statically"
        "1991-2020 Thomas G. Lane, Guido Vollbeding; 2009-2023 D. R. Commander; and others (see its notice)" "IJG and BSD-3-clause and Zlib"
        "${deps_licences}/libjpeg-turbo/LICENSE.md;${deps_licences}/libjpeg-turbo/README.ijg")
    sorvel_component(libpng "libpng, built from Debian's source package ${version_libpng}, linked statically"
        "1995-2024 The PNG Reference Library Authors; and others (see its notice)" "Libpng" "${deps_licences}/libpng/LICENSE")
    sorvel_component(zlib "zlib, Debian's libz-mingw-w64-dev ${zlib_version}, linked statically"
        "1995-2022 Jean-loup Gailly and Mark Adler" "Zlib" "/usr/share/doc/libz-mingw-w64-dev/copyright")
endif()

# Each licence's text (or, in the Debian file, where Debian keeps it), by DEP-5 short name.
set(licence_GPL-3_text "${PROJECT_SOURCE_DIR}/LICENSE")
set(licence_GPL-3_common GPL-3)
set(licence_AGPL-3_text "${SORVEL_LICENCE_DIR}/AGPL-3.0.txt")
set(licence_Apache-2.0_common Apache-2.0)
set(licence_OFL-1.1_text "${SORVEL_LICENCE_DIR}/OFL-1.1.txt")
set(licence_ISC_text "${SORVEL_LICENCE_DIR}/ISC.txt")
set(licence_BSD-3-clause_text "${SORVEL_LICENCE_DIR}/BSD-3-Clause-Steinberg.txt")
# The MIT licence's text as the VST3 SDK (from 3.8) or else the CLAP headers carry it.
if(vst3_mit)
    set(licence_Expat_text "${vst3_dir}/LICENSE.txt")
else()
    set(licence_Expat_text "${SORVEL_CLAP_LICENCE}")
endif()
set(licence_MIT~old_text "${JUCE_MODULES_DIR}/juce_graphics/fonts/harfbuzz/COPYING")
set(licence_public-domain_words "Written and placed in the public domain by its authors.")

# DEP-5 continuation lines: each line indented by one space, empty lines as " .".
function(sorvel_dep5_lines file out)
    file(READ "${file}" text)
    string(REGEX REPLACE "\r" "" text "${text}")
    string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(REPLACE "\n" "\n " text " ${text}")
    string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
    string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The licences named: ours, the binaries' as a whole, and every component's.
set(licences GPL-3+ ${binary_licence_dep5})
foreach(id IN LISTS SORVEL_COMPONENTS)
    string(REPLACE " and " ";" names "${component_${id}_licence}")
    list(APPEND licences ${names})
endforeach()
list(REMOVE_DUPLICATES licences)

# --- copyright (Debian)
# What the binaries link dynamically, as this build links it: Debian's JUCE uses the system's image
# libraries and zlib, any other JUCE tree compiles its own copies in (listed above).
set(dynamic_libraries "ALSA, FreeType")
if(NOT SORVEL_JUCE_VERSION VERSION_LESS 8)
    string(APPEND dynamic_libraries ", fontconfig")
endif()
if(SORVEL_JUCE_USES_SYSTEM_IMAGE_LIBRARIES)
    string(APPEND dynamic_libraries ", libpng, libjpeg, zlib")
endif()
set(embedded "")
foreach(id IN LISTS SORVEL_COMPONENTS)
    string(APPEND embedded " - ${component_${id}_title}.\n   Copyright: ${component_${id}_holders}. License: ${component_${id}_licence}.\n")
endforeach()
set(paragraphs "")
foreach(name IN LISTS licences)
    if(name STREQUAL "GPL-3+")
        continue() # written out with our own files
    endif()
    string(APPEND paragraphs "\nLicense: ${name}\n")
    if(DEFINED licence_${name}_common)
        string(APPEND paragraphs " On Debian systems, the complete text of this licence can be found in\n \"/usr/share/common-licenses/${licence_${name}_common}\".\n")
    elseif(DEFINED licence_${name}_words)
        string(APPEND paragraphs " ${licence_${name}_words}\n")
    else()
        if(NOT DEFINED licence_${name}_text) # the notice of the first component under this licence
            foreach(id IN LISTS SORVEL_COMPONENTS)
                string(REPLACE " and " ";" names "${component_${id}_licence}")
                if(name IN_LIST names AND component_${id}_notice AND NOT DEFINED licence_${name}_text)
                    list(GET component_${id}_notice 0 licence_${name}_text)
                endif()
            endforeach()
        endif()
        sorvel_dep5_lines("${licence_${name}_text}" lines)
        string(APPEND paragraphs "${lines}\n")
    endif()
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/packaging/linux/copyright.in" "${CMAKE_BINARY_DIR}/packaging/copyright" @ONLY)

# --- LICENSE.txt and NOTICES.txt
configure_file("${SORVEL_BINARY_LICENCE_TEXT}" "${CMAKE_BINARY_DIR}/packaging/LICENSE.txt" COPYONLY)
set(rule "================================================================================")
set(notices "Sorvel ${PROJECT_VERSION}: what these binaries contain, and under which licences\n${rule}\n\n")
string(APPEND notices "Sorvel is free software by ${SORVEL_COMPANY} (${SORVEL_WEBSITE}), copyright ${SORVEL_COPYRIGHT_YEARS},
licensed under the GNU General Public License, version 3 or later. These binaries are built on
${juce_origin}, and are conveyed as a whole under the ${SORVEL_BINARY_LICENCE} (LICENSE.txt).
The source code of this version is at ${SORVEL_WEBSITE}.

They contain, besides Sorvel's own code:\n\n")
foreach(id IN LISTS SORVEL_COMPONENTS)
    string(APPEND notices "* ${component_${id}_title}.\n  Copyright ${component_${id}_holders}. Licence: ${component_${id}_licence}.\n")
endforeach()
foreach(id IN LISTS SORVEL_COMPONENTS)
    if(component_${id}_notice)
        string(APPEND notices "\n${rule}\n${component_${id}_title}\n${rule}\n")
        foreach(file IN LISTS component_${id}_notice)
            file(READ "${file}" text)
            string(REGEX REPLACE "\r" "" text "${text}")
            string(APPEND notices "\n${text}\n")
        endforeach()
    endif()
endforeach()
# The GPL (ours) and, where named, the AGPL in full; every other licence's text is in its component's
# notice above.
foreach(name GPL-3 AGPL-3)
    if(name STREQUAL "GPL-3" OR name IN_LIST licences)
        file(READ "${licence_${name}_text}" text)
        string(APPEND notices "\n${rule}\nThe licence named ${name} above\n${rule}\n\n${text}\n")
    endif()
endforeach()
# Debian's notices refer to the licence texts every Debian system keeps in /usr/share/common-licenses;
# elsewhere they are not there, so they follow in full.
string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" referred "${notices}")
list(REMOVE_DUPLICATES referred)
list(SORT referred)
list(FILTER referred EXCLUDE REGEX "/GPL(-3)?$") # the GPL's text is there already
foreach(path IN LISTS referred)
    if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
        file(READ "${path}" text)
        string(APPEND notices "\n${rule}\n${path}, which the notices above refer to\n${rule}\n\n${text}\n")
    endif()
endforeach()
file(WRITE "${CMAKE_BINARY_DIR}/packaging/NOTICES.txt" "${notices}")
