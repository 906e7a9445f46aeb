# kestrin_test(NAME SOURCES... LINK libs... [E2E] [UTC] [PREFIX p] [TIMEOUT s]):
# a GoogleTest binary registered with CTest, the one way every test folder
# adds its tests. E2E labels a binary that runs the real image; UTC runs it
# with TZ=UTC, for tests that read mGBA's clock (it turns its time into a
# date with localtime_r).
find_package(GTest REQUIRED)
include(GoogleTest)

function(kestrin_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "E2E;UTC" "PREFIX;TIMEOUT" "SOURCES;LINK")
    add_executable(${name} ${arg_SOURCES})
    target_compile_options(${name} PRIVATE ${KESTRIN_WARNINGS})
    target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest_main)
    set(properties)
    if(arg_E2E)
        list(APPEND properties LABELS e2e)
    endif()
    if(arg_UTC)
        list(APPEND properties ENVIRONMENT TZ=UTC)
    endif()
    if(arg_TIMEOUT)
        list(APPEND properties TIMEOUT ${arg_TIMEOUT})
    endif()
    set(prefix)
    if(arg_PREFIX)
        set(prefix TEST_PREFIX ${arg_PREFIX})
    endif()
    if(properties)
        gtest_discover_tests(${name} ${prefix} PROPERTIES ${properties})
    else()
        gtest_discover_tests(${name} ${prefix})
    endif()
endfunction()
