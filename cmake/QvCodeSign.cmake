# Code signing of our executables. The build signs with a development identity made once in the build
# folder, unless a real identity is given:
#   QV_CODESIGN_KEY     private key of the signing identity (PEM)
#   QV_CODESIGN_CHAIN   its certificate chain, leaf first (PEM)
#   QV_CODESIGN_ANCHOR  the anchor that chain ends in (PEM); installed as the trusted anchor
# Tests find the trusted anchors at ${QV_TRUSTED_ANCHORS_FILE} (<build>/codesign/QVTrustedAnchors.pem)
# and the test identities under ${QV_CODESIGN_IDENTITIES_DIR}/<name>/{key,chain}.pem.
set(QV_CODESIGN_KEY "" CACHE FILEPATH "Private key (PEM) of a real signing identity; empty for the development identity")
set(QV_CODESIGN_CHAIN "" CACHE FILEPATH "Certificate chain (PEM, leaf first) of the real signing identity")
set(QV_CODESIGN_ANCHOR "" CACHE FILEPATH "Anchor certificate (PEM) of the real signing identity, installed as the trusted anchor")
set(QV_CODESIGN_OTHER_TEAM "QV0THERT3M" CACHE STRING "Team identifier of the test identity 'other-team'")

if(QV_CODESIGN_KEY AND NOT (QV_CODESIGN_CHAIN AND QV_CODESIGN_ANCHOR))
  message(FATAL_ERROR "QV_CODESIGN_KEY needs QV_CODESIGN_CHAIN and QV_CODESIGN_ANCHOR as well")
endif()

set(QV_CODESIGN_DIR ${PROJECT_BINARY_DIR}/codesign)
set(QV_CODESIGN_IDENTITIES_DIR ${QV_CODESIGN_DIR}/identities)
set(QV_TRUSTED_ANCHORS_FILE ${QV_CODESIGN_DIR}/QVTrustedAnchors.pem)
# Identities that tests can sign with: the trusted one, and one wrong in each way a check looks at.
set(QV_CODESIGN_TEST_IDENTITIES developer-id development other-team untrusted)

# Signs <target>'s file after every link with the identity's key and chain (hardened runtime, SHA-256),
# sealing its bundle's Info.plist when one is given.
function(_qv_sign_after_link target identifier key chain entitlements info_plist)
  set(command $<TARGET_FILE:qvcodesign> --sign --key ${key} --chain ${chain} --identifier ${identifier} --options runtime)
  # A changed entitlements file or Info.plist relinks the target, which signs it again.
  if(entitlements)
    get_filename_component(entitlements ${entitlements} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND command --entitlements ${entitlements})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${entitlements})
  endif()
  if(info_plist)
    list(APPEND command --info-plist ${info_plist})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${info_plist})
  endif()
  # Installing must copy the signed bytes as they are: no RPATH rewriting (and no stripping) on install.
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  # Signatures go on stripped programs: debug information moves to <file>.debug beside the program, so
  # verifying hashes only what runs.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${command} $<TARGET_FILE:${target}>
    COMMENT "Signing ${target} as ${identifier}" VERBATIM)
  # The tool and the identities are defined in qvcodesign/, which the build adds after the other folders.
  add_dependencies(${target} qvcodesign qv_signing_identities)
endfunction()

# qv_sign_executable(<target> IDENTIFIER <id> [ENTITLEMENTS <plist file>] [INFO_PLIST <bundle's Info.plist>])
function(qv_sign_executable target)
  cmake_parse_arguments(ARG "" "IDENTIFIER;ENTITLEMENTS;INFO_PLIST" "" ${ARGN})
  if(NOT ARG_IDENTIFIER)
    message(FATAL_ERROR "qv_sign_executable(${target}) needs an IDENTIFIER")
  endif()
  if(QV_CODESIGN_KEY)
    _qv_sign_after_link(${target} ${ARG_IDENTIFIER} ${QV_CODESIGN_KEY} ${QV_CODESIGN_CHAIN} "${ARG_ENTITLEMENTS}" "${ARG_INFO_PLIST}")
  else()
    set(identity ${QV_CODESIGN_IDENTITIES_DIR}/developer-id)
    _qv_sign_after_link(${target} ${ARG_IDENTIFIER} ${identity}/key.pem ${identity}/chain.pem "${ARG_ENTITLEMENTS}" "${ARG_INFO_PLIST}")
  endif()
endfunction()

# qv_sign_test_executable(<target> IDENTIFIER <id> IDENTITY <name> [ENTITLEMENTS <plist file>] [INFO_PLIST <file>])
# <name> is one of QV_CODESIGN_TEST_IDENTITIES.
function(qv_sign_test_executable target)
  cmake_parse_arguments(ARG "" "IDENTIFIER;IDENTITY;ENTITLEMENTS;INFO_PLIST" "" ${ARGN})
  if(NOT ARG_IDENTIFIER OR NOT ARG_IDENTITY IN_LIST QV_CODESIGN_TEST_IDENTITIES)
    message(FATAL_ERROR "qv_sign_test_executable(${target}) needs an IDENTIFIER and an IDENTITY among ${QV_CODESIGN_TEST_IDENTITIES}")
  endif()
  set(identity ${QV_CODESIGN_IDENTITIES_DIR}/${ARG_IDENTITY})
  _qv_sign_after_link(${target} ${ARG_IDENTIFIER} ${identity}/key.pem ${identity}/chain.pem "${ARG_ENTITLEMENTS}" "${ARG_INFO_PLIST}")
endfunction()
