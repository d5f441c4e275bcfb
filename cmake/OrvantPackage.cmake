# Installing the Linux way and the Debian package.
#
#   cmake --install build [--prefix DIR]   PREFIX/bin: the program and its tools
#                                          PREFIX/share/orvant-x80-pro: skin/, DefaultData/
#                                          PREFIX/lib/orvant-x80-pro/SDK: the SDK libraries (machine code
#                                            stays out of share/)
#                                          PREFIX/lib/udev/rules.d: the device access rules
#                                          PREFIX/share/{applications,metainfo,icons,man}: the desktop's
#   cpack --config build/CPackConfig.cmake the .deb (scripts/package.sh), installed under /usr
#
# The program tells the installed layout from the build tree by itself (platform/Folders.h).

set(ORVANT_PACKAGE orvant-x80-pro)
set(ORVANT_APP_ID com.orvant.x80pro)
set(ORVANT_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ORVANT_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)
# The package lays its files out under /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(ORVANT_PROGRAMS orvant-x80-pro orvant-audio-capture orvant-devsim orvant-hidtool orvant-msg orvantctl)

# Manual pages with the version filled in, the Debian changelog and the AppStream metadata: made at
# build time, the first two compressed as Debian wants them (gzip -n: no name or time stamp, so that
# the package builds the same twice).
configure_file(${ORVANT_PACKAGING_DIR}/${ORVANT_APP_ID}.metainfo.xml.in
               ${ORVANT_GENERATED_DIR}/${ORVANT_APP_ID}.metainfo.xml @ONLY)
set(generated_docs)
foreach(program ${ORVANT_PROGRAMS})
  configure_file(${ORVANT_PACKAGING_DIR}/man/${program}.1 ${ORVANT_GENERATED_DIR}/man/${program}.1 @ONLY)
  list(APPEND generated_docs ${ORVANT_GENERATED_DIR}/man/${program}.1)
endforeach()
configure_file(${ORVANT_PACKAGING_DIR}/debian/changelog.in ${ORVANT_GENERATED_DIR}/changelog @ONLY)
list(APPEND generated_docs ${ORVANT_GENERATED_DIR}/changelog)
set(compressed_docs)
foreach(doc ${generated_docs})
  add_custom_command(OUTPUT ${doc}.gz COMMAND gzip -9nkf ${doc} DEPENDS ${doc} VERBATIM)
  list(APPEND compressed_docs ${doc}.gz)
endforeach()
add_custom_target(orvant_package_docs ALL DEPENDS ${compressed_docs})

foreach(program ${ORVANT_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
    install(FILES ${ORVANT_GENERATED_DIR}/man/${program}.1.gz DESTINATION share/man/man1)
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/skin ${CMAKE_SOURCE_DIR}/DefaultData DESTINATION share/${ORVANT_PACKAGE})
# SDK libraries are built into bin/SDK/ (beside the programs, where the build tree finds them) and keep
# the folders below SDK/ the program looks them up in; installed stripped and not executable.
if(TARGET osConfLib)
  get_target_property(orvant_sdk_dir osConfLib LIBRARY_OUTPUT_DIRECTORY)
  file(RELATIVE_PATH orvant_sdk_sub ${CMAKE_BINARY_DIR}/bin/SDK ${orvant_sdk_dir})
  install(TARGETS osConfLib LIBRARY DESTINATION lib/${ORVANT_PACKAGE}/SDK/${orvant_sdk_sub}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(FILES ${ORVANT_PACKAGING_DIR}/70-orvant-x80-pro.rules DESTINATION lib/udev/rules.d)
# The GNOME Shell extension that tells the program the focused window (the user enables it once).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/service/gnome-shell/ DESTINATION share/gnome-shell/extensions)
install(FILES ${ORVANT_PACKAGING_DIR}/${ORVANT_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${ORVANT_PACKAGING_DIR}/completion/orvantctl DESTINATION share/bash-completion/completions)
# The session bus activation file and the systemd user unit start the program without a window by its
# installed path, known only when installing: CPack installs under a staging folder whose files land
# in its packaging prefix.
foreach(unit "dbus/org.orvant.X80Pro.service:share/dbus-1/services"
             "systemd/orvant-x80-pro.service:lib/systemd/user")
  string(REPLACE ":" ";" unit "${unit}")
  list(GET unit 0 unit_file)
  list(GET unit 1 unit_dir)
  get_filename_component(unit_name ${unit_file} NAME)
  install(CODE "
    set(ORVANT_BIN_DIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
    if(CMAKE_INSTALL_PREFIX MATCHES \"/_CPack_Packages/\")
      set(ORVANT_BIN_DIR \"${CPACK_PACKAGING_INSTALL_PREFIX}/bin\")
    endif()
    configure_file(\"${ORVANT_PACKAGING_DIR}/${unit_file}.in\" \"${ORVANT_GENERATED_DIR}/install/${unit_name}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${unit_dir}\" TYPE FILE
         FILES \"${ORVANT_GENERATED_DIR}/install/${unit_name}\")")
endforeach()
install(FILES ${ORVANT_GENERATED_DIR}/${ORVANT_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${ORVANT_PACKAGING_DIR}/icons/hicolor DESTINATION share/icons)
install(FILES ${ORVANT_PACKAGING_DIR}/debian/copyright DESTINATION share/doc/${ORVANT_PACKAGE})
install(FILES ${ORVANT_GENERATED_DIR}/changelog.gz DESTINATION share/doc/${ORVANT_PACKAGE})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORVANT_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ORVANT X80 PRO developers <developers@orvant.invalid>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# A sanitizer build's package keeps its symbols: the reports name the code and the suppressions match it.
if(ORVANT_SANITIZE)
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for the ORVANT X80 PRO keyboard family")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Configures the ORVANT X80 PRO RGB keyboard and its family of USB peripherals:
a mouse, a mouse pad and a USB headset. Lighting effects, per-key colours,
music-reactive lighting, key and button assignments, macros, named profiles
per device, mouse DPI stages and recoil tables, keyboard options, headset
audio and firmware updates.
.
The package gives the logged-in user access to the devices through udev
rules, and ships a device simulator and command-line tools for the devices.")
# The libraries the programs link come from dpkg-shlibdeps. Qt finds its Wayland platform plugin in
# qt6-wayland; the interface's languages need the Noto faces, and Qt's translations for its file
# dialogs; updates open installers with xdg-open; the headset's equaliser runs the LADSPA equaliser of caps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, fonts-noto-core, fonts-noto-cjk, qt6-translations-l10n, xdg-utils, caps")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${ORVANT_PACKAGING_DIR}/debian/postinst
                                       ${ORVANT_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installing (and so packaging) builds only what is installed, not the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
