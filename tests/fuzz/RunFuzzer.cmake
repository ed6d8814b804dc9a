# A bounded fuzzing run: a fresh writable corpus seeded from the committed seeds and regressions.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/corpus" "${WORK_DIR}/artifacts")
execute_process(
    COMMAND "${FUZZER}" -max_total_time=${SECONDS} -seed=${SEED} -timeout=10 -rss_limit_mb=2048 -max_len=65536
            -print_final_stats=1 -artifact_prefix=${WORK_DIR}/artifacts/
            "${WORK_DIR}/corpus" "${SEEDS}/corpus" "${SEEDS}/regressions"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The fuzzer found a failing input; see ${WORK_DIR}/artifacts (keep it in tests/fuzz/regressions once fixed)")
endif()
