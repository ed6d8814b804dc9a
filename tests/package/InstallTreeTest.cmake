# `cmake --install` into a temporary prefix puts exactly the expected files there.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${error}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${WORK_DIR}/prefix" "${WORK_DIR}/prefix/*")
list(SORT installed)
# Every listed file, less those that only builds on a later JUCE make.
file(STRINGS "${EXPECTED}" listed REGEX "^[^#]")
set(expected)
foreach(line IN LISTS listed)
    if(line MATCHES "^([^ ]+) +\\[JUCE ([0-9.]+)\\+\\]$")
        if(NOT JUCE_VERSION VERSION_LESS CMAKE_MATCH_2)
            list(APPEND expected "${CMAKE_MATCH_1}")
        endif()
    else()
        list(APPEND expected "${line}")
    endif()
endforeach()
list(SORT expected)

if(NOT installed STREQUAL expected)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${installed})
    set(extra ${installed})
    list(REMOVE_ITEM extra ${expected})
    message(FATAL_ERROR "installed files differ from ${EXPECTED}\n  missing: ${missing}\n  unexpected: ${extra}")
endif()

# Programs stay programs.
foreach(program bin/sorvel bin/sorvel-render)
    execute_process(COMMAND test -x "${WORK_DIR}/prefix/${program}" RESULT_VARIABLE executable)
    if(NOT executable EQUAL 0)
        message(FATAL_ERROR "${program} is not executable")
    endif()
endforeach()
