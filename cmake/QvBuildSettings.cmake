# Settings fixed at build time. None of them is a secret: a real signing identity or analytics key is
# passed on the cmake command line by whoever packages the system.
set(QV_TEAM_IDENTIFIER "QV4R3L7T9K" CACHE STRING "Team identifier of the signing identity (ten upper-case letters and digits)")
set(QV_MAKER_WEB_HOST "quorvel.com" CACHE STRING "Host of the maker's web site, also the fallback analytics proxy host")
set(QV_SEGMENT_WRITE_KEY "" CACHE STRING "Write key of the analytics source, stored in the application's info property list")
# The names the system knows the product by: the subsystem its log lines carry and the polkit action of
# its administrator right. Logs, the installed policy and its rules rely on them.
set(QV_LOG_SUBSYSTEM "com.quorvel.QVInstallerApp")
set(QV_ADMINISTRATOR_ACTION "com.quorvel.QVInstallerApp.bless")
set(QV_APP_GROUP "qvinstaller" CACHE STRING "System group the installed application runs set-group-ID to; the daemon serves no other user's process without it")

if(NOT QV_APP_GROUP MATCHES "^[a-z_][a-z0-9_-]*$")
  message(FATAL_ERROR "QV_APP_GROUP must be a group name, not '${QV_APP_GROUP}'")
endif()
if(NOT QV_TEAM_IDENTIFIER MATCHES "^[A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9][A-Z0-9]$")
  message(FATAL_ERROR "QV_TEAM_IDENTIFIER must be ten upper-case letters and digits, not '${QV_TEAM_IDENTIFIER}'")
endif()

configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettings.h.in ${PROJECT_BINARY_DIR}/generated/qv/BuildSettings.h @ONLY)
