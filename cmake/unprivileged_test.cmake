# Root reads every file, so tests of unreadable files skip when run as root.
# add_unprivileged_test runs the named cases of a test binary once more as
# nobody when CTest runs as root, and fails if they are skipped or missing.
function(add_unprivileged_test name target filter)
  add_test(NAME ${name}
    COMMAND sh -c "if [ \"$(id -u)\" = 0 ]; then exec setpriv --reuid=nobody --regid=nogroup --clear-groups \"$0\" \"$1\"; else exec \"$0\" \"$1\"; fi"
            $<TARGET_FILE:${target}> --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TMPDIR=/tmp" FAIL_REGULAR_EXPRESSION "SKIPPED|Running 0 tests")
endfunction()
