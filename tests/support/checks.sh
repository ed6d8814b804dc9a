# The checks of a shell test, sourced by each: `check DESCRIPTION COMMAND...` runs the command and
# counts it passed or failed, saying which (`check_command COMMAND...` where the command says enough);
# `checks_summary` prints the closing line that CI reads and
# fails when any check did.
# shellcheck shell=bash
passed=0 failed=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "PASS $what"; passed=$((passed + 1)); else echo "FAIL $what"; failed=$((failed + 1)); fi
}
check_command() { check "$*" "$@"; } # a command that says what it checks itself
checks_summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
