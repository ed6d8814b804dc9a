# The editor's four typefaces come from pinned npm packages (package.json / package-lock.json, installed
# into node_modules by scripts/setup.sh). At configure time each face is cut down to the characters a Latin
# user can type plus the few the editor draws (middle dot, ellipsis), then embedded with JUCE's
# binary-data generator. Without fontTools the full files are embedded instead.

set(SORVEL_FONT_PACKAGES "${CMAKE_SOURCE_DIR}/node_modules/@expo-google-fonts")

# Resource order matters: BinaryData lists the files in this order.
set(SORVEL_FONTS
    "anton/400Regular/Anton_400Regular.ttf|Anton-Regular.ttf"
    "cousine/400Regular/Cousine_400Regular.ttf|Cousine-Regular.ttf"
    "cousine/700Bold/Cousine_700Bold.ttf|Cousine-Bold.ttf"
    "montserrat/800ExtraBold/Montserrat_800ExtraBold.ttf|Montserrat-ExtraBold.ttf")

# Basic Latin, Latin-1 (includes U+00B7 MIDDLE DOT), dashes, quotes, bullet, ellipsis, euro, minus.
set(SORVEL_FONT_UNICODES "U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201E,U+2022,U+2026,U+20AC,U+2212")

find_program(SORVEL_PYFTSUBSET pyftsubset)

function(sorvel_add_font_data target)
    set(resource_dir "${CMAKE_BINARY_DIR}/resources")
    set(outputs)
    foreach(entry IN LISTS SORVEL_FONTS)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 package_path)
        list(GET parts 1 file_name)
        set(input "${SORVEL_FONT_PACKAGES}/${package_path}")
        set(output "${resource_dir}/${file_name}")
        if(NOT EXISTS "${input}")
            message(FATAL_ERROR "Font ${input} is missing: run scripts/setup.sh (it runs npm ci)")
        endif()
        # Done at configure time: JUCE's binary-data step wants the files to exist when it is declared.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")
        if(NOT EXISTS "${output}" OR "${input}" IS_NEWER_THAN "${output}")
            file(MAKE_DIRECTORY "${resource_dir}")
            if(SORVEL_PYFTSUBSET)
                execute_process(
                    COMMAND "${SORVEL_PYFTSUBSET}" "${input}" "--unicodes=${SORVEL_FONT_UNICODES}"
                            --layout-features=kern,liga --no-hinting --desubroutinize "--output-file=${output}"
                    RESULT_VARIABLE result ERROR_VARIABLE error)
                if(NOT result EQUAL 0)
                    message(FATAL_ERROR "Subsetting ${input} failed: ${error}")
                endif()
            else()
                file(COPY_FILE "${input}" "${output}")
            endif()
        endif()
        list(APPEND outputs "${output}")
    endforeach()

    juce_add_binary_data(${target}
        HEADER_NAME BinaryData.h
        NAMESPACE BinaryData
        SOURCES ${outputs})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
