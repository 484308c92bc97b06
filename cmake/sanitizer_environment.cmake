# The sanitizers' run-time options, given to every test as its ENVIRONMENT, so that a plain
# ctest in a build folder runs the tests as `ctest --preset` does.
set(TAVIK_TEST_ENVIRONMENT "")
if(TAVIK_SANITIZE MATCHES "thread")
    list(APPEND TAVIK_TEST_ENVIRONMENT
        "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
endif()
if(TAVIK_SANITIZE MATCHES "address")
    list(APPEND TAVIK_TEST_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1 halt_on_error=1")
endif()
if(TAVIK_SANITIZE MATCHES "undefined")
    list(APPEND TAVIK_TEST_ENVIRONMENT "UBSAN_OPTIONS=halt_on_error=1 print_stacktrace=1")
endif()
