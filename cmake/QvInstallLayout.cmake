# Where `cmake --install` puts every file, as full paths fixed when the build is configured. Programs
# that read an installed file (the application running the bless helper, polkit's exec path, the bless
# helper reading its configuration) are compiled with these same paths, so installing anywhere else
# would leave them pointing at nothing: the install refuses another prefix.
include(GNUInstallDirs)

set(QV_INSTALL_BIN_DIR ${CMAKE_INSTALL_FULL_BINDIR})
set(QV_INSTALL_LIBEXEC_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR})
# The bundle is the same on every architecture, like the service manager's own `lib` folder.
set(QV_INSTALL_APP_DIR ${CMAKE_INSTALL_PREFIX}/lib/qvinstaller)
set(QV_INSTALL_CONFIGURATION_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/qvinstaller)
set(QV_SYSTEMD_UNIT_DIR ${CMAKE_INSTALL_PREFIX}/lib/systemd/system CACHE PATH
    "Where `cmake --install` puts the daemon's systemd units and their sandbox drop-in")
# polkit reads actions from its own folder only, whatever the prefix.
set(QV_POLKIT_ACTIONS_DIR /usr/share/polkit-1/actions CACHE PATH "Where `cmake --install` puts the polkit policy")
# Machine-wide files live under the platform root, `/` on an installed system, never under the prefix.
set(QV_INSTALL_ANCHORS_DIR /Library/Security)

set(QV_BLESS_HELPER_PATH ${QV_INSTALL_LIBEXEC_DIR}/qvblesshelper)
set(QV_BLESS_HELPER_CONFIGURATION ${QV_INSTALL_CONFIGURATION_DIR}/blesshelper.plist)

foreach(dir QV_SYSTEMD_UNIT_DIR QV_POLKIT_ACTIONS_DIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} ${CMAKE_INSTALL_PREFIX}/${${dir}})
  endif()
endforeach()

# Runs first among the install rules.
install(CODE "
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
    message(FATAL_ERROR \"This build was configured for the prefix ${CMAKE_INSTALL_PREFIX} and its programs look \"
      \"for their files there; it cannot be installed under \${CMAKE_INSTALL_PREFIX}. Configure it again with \"
      \"-DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX} (the preset 'system' is configured for /usr).\")
  endif()")
