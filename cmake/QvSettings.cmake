# Compiler settings shared by every target of ours; third-party headers come in as SYSTEM.
add_library(qv_settings INTERFACE)
target_compile_features(qv_settings INTERFACE cxx_std_20)
target_include_directories(qv_settings INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_compile_options(qv_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wno-missing-field-initializers
  $<$<BOOL:${QV_WARNINGS_AS_ERRORS}>:-Werror>)
option(QV_WARNINGS_AS_ERRORS "Treat warnings in our own code as errors" ON)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
