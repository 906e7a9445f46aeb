# kestrin_test(NAME SOURCES... LINK libs... [E2E] [UTC] [PREFIX p] [TIMEOUT s]):
# a GoogleTest binary registered with CTest, the one way every test folder
# adds its tests. E2E labels a binary that runs the real image; UTC runs it
# with TZ=UTC, for tests that read mGBA's clock (it turns its time into a
# date with localtime_r).
# kestrin_command_test(NAME COMMAND args... [TIMEOUT s]): a test that is a
# command (the Python tests), with the same time limit.
find_package(GTest REQUIRED)
include(GoogleTest)

# Every test's time limit, unless it sets one of its own (the long random
# runs do): a test that hangs, such as one whose image never ends a frame,
# fails at the limit and `make test` goes on to end, failing. The slowest
# test takes a few seconds; the limit leaves room for a loaded machine.
if(NOT DEFINED KESTRIN_TEST_TIMEOUT)
    set(KESTRIN_TEST_TIMEOUT 60)
endif()

function(kestrin_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "E2E;UTC" "PREFIX;TIMEOUT" "SOURCES;LINK")
    add_executable(${name} ${arg_SOURCES})
    target_compile_options(${name} PRIVATE ${KESTRIN_WARNINGS})
    target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest_main)
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT ${KESTRIN_TEST_TIMEOUT})
    endif()
    set(properties TIMEOUT ${arg_TIMEOUT})
    if(arg_E2E)
        list(APPEND properties LABELS e2e)
    endif()
    if(arg_UTC)
        list(APPEND properties ENVIRONMENT TZ=UTC)
    endif()
    set(prefix)
    if(arg_PREFIX)
        set(prefix TEST_PREFIX ${arg_PREFIX})
    endif()
    gtest_discover_tests(${name} ${prefix} PROPERTIES ${properties})
endfunction()

function(kestrin_command_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "COMMAND")
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT ${KESTRIN_TEST_TIMEOUT})
    endif()
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
endfunction()
