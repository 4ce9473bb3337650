# What `cmake --install` puts under the prefix and what `cpack -G DEB` packs: the program, the
# probe, the serial port library, the desktop entry, the AppStream metainfo and the icon.
set(QM52_APP_ID org.qm52.QM52)

install(TARGETS QM52 qm52-probe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS uartio LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/assets/${QM52_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/${QM52_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/qm52-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${QM52_APP_ID}.png)
endforeach()
# The documentation folder is named after the package, as Debian has it.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qm52)

# Debian package. The Qt libraries and everything else the binaries link come from
# dpkg-shlibdeps; libuartio.so is the package's own.
set(CPACK_PACKAGE_NAME qm52)
set(CPACK_PACKAGE_VENDOR "QM52 team")
set(CPACK_PACKAGE_CONTACT "qm52@example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Temperature monitor for a 1-Wire sensor on a serial port")
set(CPACK_PACKAGE_DESCRIPTION
    "QM52 reads one DS18B20, DS18S20 or DS1820 sensor through an echoing 1-Wire adapter on a\n"
    "serial port or USB converter, shows the value, a thermometer and a graph, raises an\n"
    "alarm outside a set range and exports the value to text files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its X11 and Wayland platform plug-ins at run time, which dpkg-shlibdeps cannot
# see; Liberation stands in for the form's fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
set(CPACK_STRIP_FILES ON)
include(CPack)
