# GoogleTest built from Debian's sources, so every build (sanitized, mingw) gets a matching copy.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)
include(${PROJECT_SOURCE_DIR}/cmake/sanitizer_environment.cmake)

# Every registered test passes on its exit status, which a crash or a sanitizer's report
# changes even after gtest's summary; a report that leaves the status alone (a sanitizer
# without halt_on_error) fails by its text.
set(tavik_sanitizer_report "Sanitizer: |: runtime error: ")

# Registers a test program: discovered case by case natively, as one test under wine, and not
# at all where this machine cannot run it (32-bit Windows; see tests/CMakeLists.txt).
function(tavik_add_test_program name)
    target_link_libraries(${name} PRIVATE tavik_claim_per_test)
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
        return()
    elseif(CMAKE_CROSSCOMPILING)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES LABELS wine
            FAIL_REGULAR_EXPRESSION "${tavik_sanitizer_report}"
            ENVIRONMENT "${TAVIK_TEST_ENVIRONMENT}")
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_LIST ${name}_tests
            PROPERTIES FAIL_REGULAR_EXPRESSION "${tavik_sanitizer_report}")
        # gtest_discover_tests splits a list-valued property, so the environment is set on the
        # discovered cases by a script ctest reads after the one that adds them.
        if(TAVIK_TEST_ENVIRONMENT)
            set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
            file(WRITE ${script} "if(${name}_tests)\n    set_tests_properties(\${${name}_tests} "
                "PROPERTIES ENVIRONMENT [==[${TAVIK_TEST_ENVIRONMENT}]==])\nendif()\n")
            set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
        endif()
    endif()
endfunction()

# Registers chosen cases of a test program one per test, for programs that must run each case
# in a process of its own:
#   tavik_add_test_cases(<program> <prefix> <suite> <labels> [<case> <timeout>]...)
# Each test passes only when its case ran and passed, so a renamed case fails instead of
# matching nothing, and counts as skipped when its case skipped (no display, say), as a
# discovered case does; <prefix>.every_case_registered fails while the program has a case of
# which no test here knows.
function(tavik_add_test_cases program prefix suite labels)
    target_link_libraries(${program} PRIVATE tavik_claim_per_test)
    set(cases ${ARGN})
    set(registered "")
    # Wine's cases share one display and one wine server: one at a time. Elsewhere each case
    # has a display of its own.
    if("wine" IN_LIST labels)
        set(serial TRUE)
    else()
        set(serial FALSE)
    endif()
    while(cases)
        list(POP_FRONT cases name timeout)
        add_test(NAME ${prefix}.${name} COMMAND ${program} --gtest_filter=${suite}.${name})
        set_tests_properties(${prefix}.${name} PROPERTIES TIMEOUT ${timeout} RUN_SERIAL ${serial}
            LABELS "${labels}" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] 1 test"
            FAIL_REGULAR_EXPRESSION
            "${tavik_sanitizer_report}|\\[==========\\] 0 tests from 0 test suites ran\\."
            ENVIRONMENT "${TAVIK_TEST_ENVIRONMENT}")
        list(APPEND registered ${suite}.${name})
    endwhile()
    list(JOIN registered ":" filter)
    add_test(NAME ${prefix}.every_case_registered COMMAND ${program} --gtest_filter=-${filter})
    set_tests_properties(${prefix}.every_case_registered PROPERTIES TIMEOUT 60 LABELS "${labels}"
        FAIL_REGULAR_EXPRESSION
        "${tavik_sanitizer_report}|\\[==========\\] [1-9][0-9]* tests? from [0-9]+ test suites? ran\\."
        ENVIRONMENT "${TAVIK_TEST_ENVIRONMENT}")
endfunction()
