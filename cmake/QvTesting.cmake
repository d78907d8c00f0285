find_package(GTest REQUIRED)
include(GoogleTest)

# qv_add_test(<name> SOURCES ... LIBS ... [ENVIRONMENT ...])
# Builds one GoogleTest executable and registers each of its cases with CTest.
function(qv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qv_settings ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QV_BUILD_DIR=${PROJECT_BINARY_DIR};${ARG_ENVIRONMENT}"
    DISCOVERY_TIMEOUT 60)
endfunction()
