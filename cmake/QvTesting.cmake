find_package(GTest REQUIRED)
include(GoogleTest)

# qv_add_test(<name> SOURCES ... LIBS ... [ENVIRONMENT K=V ...] [LAUNCHER <command> ...]
#             [PROPERTIES <test property> <value> ...])
# Builds one GoogleTest executable, linked with the platform's test support, and registers each of its
# cases with CTest, with the given test properties. The environment is set by running the test through `env`: a list-valued ENVIRONMENT
# property does not survive test discovery. A launcher runs the test (and its discovery): its words
# come before the test's.
function(qv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT;LAUNCHER;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qv_settings ${ARG_LIBS} platform_testsupport GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "env;QV_BUILD_DIR=${PROJECT_BINARY_DIR};${ARG_ENVIRONMENT};${ARG_LAUNCHER}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${ARG_PROPERTIES})
endfunction()
