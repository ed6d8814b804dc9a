# Runs sorvel-render the way a user would and checks exit codes, messages and files.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(expect_run expected_code expected_text)
    execute_process(COMMAND "${RENDER}" ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL expected_code)
        message(FATAL_ERROR "sorvel-render ${ARGN}: exit ${code}, expected ${expected_code}\n${out}${err}")
    endif()
    if(NOT "${out}${err}" MATCHES "${expected_text}")
        message(FATAL_ERROR "sorvel-render ${ARGN}: output lacks '${expected_text}':\n${out}${err}")
    endif()
endfunction()

# Out of the box: the built-in signal with typed values.
expect_run(0 "Cutoff: 2.50 kHz" --cutoff 2.5k --resonance 1.4 --mix 50% --output "-6 dB")
if(NOT EXISTS "${WORK_DIR}/sorvel-demo.wav")
    message(FATAL_ERROR "the demo render wrote no sorvel-demo.wav")
endif()

# A real file in, a sibling file out.
expect_run(0 "Resonance: 2.00" sorvel-demo.wav --resonance 2)
if(NOT EXISTS "${WORK_DIR}/sorvel-demo-sorvel.wav")
    message(FATAL_ERROR "no sorvel-demo-sorvel.wav beside the input")
endif()
file(SIZE "${WORK_DIR}/sorvel-demo.wav" demo_size)
file(SIZE "${WORK_DIR}/sorvel-demo-sorvel.wav" rendered_size)
if(NOT demo_size EQUAL rendered_size)
    message(FATAL_ERROR "the rendered file (${rendered_size} bytes) differs in length from its input (${demo_size})")
endif()

expect_run(1 "cannot find the input file" missing.wav)
file(WRITE "${WORK_DIR}/notaudio.wav" "this is not audio")
expect_run(1 "cannot read" notaudio.wav)
expect_run(2 "cannot read a value for --cutoff" --cutoff fast)
expect_run(2 "unknown option" --colour red)
expect_run(2 "would overwrite the input" sorvel-demo.wav -o sorvel-demo.wav)
expect_run(1 "must end in .wav" -o out.mp3)
expect_run(1 "cannot write" -o no/such/folder/out.wav)
