find_package(GTest REQUIRED)
include(GoogleTest)

# qv_add_test(<name> SOURCES ... LIBS ... [ENVIRONMENT K=V ...])
# Builds one GoogleTest executable and registers each of its cases with CTest. The environment is set
# by running the test through `env`: a list-valued ENVIRONMENT property does not survive test discovery.
function(qv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qv_settings ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "env;QV_BUILD_DIR=${PROJECT_BINARY_DIR};${ARG_ENVIRONMENT}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()
