# Install layout and packages.
#
# Linux: a Debian package (scripts/package.sh) with the program, the
# simulated robot controller, the desktop entry, the icon in the hicolor
# theme and the licence texts; its dependencies are computed from the
# binaries by dpkg-shlibdeps.
# Windows: an NSIS installer around the program and the Qt runtime that
# Qt's deployment tool gathers (see docs/windows.md).

# Included by the program's project and by the installer check in tests/win32
# (scripts/test_windows.sh), which builds the Windows installer around a
# stand-in for the program: files are named from this file's own place.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH kestrova_packaging_root)

include(GNUInstallDirs)

if(NOT WIN32)
  install(FILES "${kestrova_packaging_root}/packaging/linux/kestrova.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(DIRECTORY "${kestrova_packaging_root}/assets/icons/hicolor"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
  install(FILES "${kestrova_packaging_root}/tools/robot-sim/demo.json"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/kestrova/robot-sim")
endif()
install(DIRECTORY "${kestrova_packaging_root}/assets/licenses/"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/kestrova/licenses")

set(CPACK_PACKAGE_NAME "kestrova")
set(CPACK_PACKAGE_VENDOR "${KESTROVA_COMPANY}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client for collaborative-robot controllers on the local network")
set(CPACK_PACKAGE_DESCRIPTION
  "Kestrova finds the collaborative-robot controllers on the local network by UDP broadcast, lists them live, and opens a chosen controller's own web interface in an embedded Chromium view. It saves the files that interface offers, keeps daily logs with a viewer and ZIP export, and speaks English and Chinese. The package also holds kestrova-robot-sim, a simulated controller for trying the program without a robot.")
set(CPACK_PACKAGE_CONTACT "Kestrova Technologies <support@kestrova.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.kestrova.example")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR "NSIS")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "Kestrova")
  set(CPACK_NSIS_MUI_ICON "${kestrova_packaging_root}/assets/icons/kestrova.ico")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\kestrova.exe")
  set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Kestrova.lnk' '$INSTDIR\\\\bin\\\\kestrova.exe'")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\\\$START_MENU\\\\Kestrova.lnk'")
  # Discovery replies come back as unsolicited UDP datagrams from the robots'
  # port 5688; Windows Firewall drops them unless the program is allowed in.
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
    "nsExec::ExecToLog 'netsh advfirewall firewall add rule name=\\\"Kestrova robot discovery\\\" dir=in action=allow protocol=UDP remoteport=5688 program=\\\"$INSTDIR\\\\bin\\\\kestrova.exe\\\" enable=yes profile=any'")
  # CPack's uninstaller deletes the installation's key below the vendor's
  # (Software\<vendor>\<registry key>, the install location) but leaves the
  # vendor's key behind, empty: both go here, the vendor's only if empty.
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Kestrova")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "nsExec::ExecToLog 'netsh advfirewall firewall delete rule name=\\\"Kestrova robot discovery\\\"'
  DeleteRegKey SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}\\\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}'
  DeleteRegKey /ifempty SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}'")
else()
  set(CPACK_GENERATOR "DEB")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${KESTROVA_BUILD_NUMBER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION "net")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Loaded at run time, so invisible to dpkg-shlibdeps: the window-system
  # plug-ins, the Chinese interface font and the toolkit's Chinese texts,
  # and the opener of the system browser. The simulated controller runs a
  # real MQTT broker.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk, xdg-utils")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, mosquitto")
endif()

include(CPack)
