# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix and what `cpack -G DEB` packs: the program, the
# probe, the windowless qm52d with its systemd units and system user, their private serial
# port library, the desktop entry, the AppStream metainfo, the icon, the manual pages and the
# licence.
set(QM52_APP_ID org.qm52.QM52)
set(QM52_MAINTAINER "QM52 developers <qm52@example.org>")
set(QM52_RELEASE_DATE "Thu, 17 Dec 2026 12:00:00 +0000")  # of PROJECT_VERSION
set(QM52_PACKAGE_VERSION ${PROJECT_VERSION}-1)

# libuartio.so is the program's own, unversioned, so it stays out of the public library
# folder: the program and the probe find it through their RUNPATH, and the program so finds
# the alarm sound module libqm52sound.so it loads at the first alarm.
install(TARGETS QM52 qm52-probe qm52d RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS uartio LIBRARY DESTINATION ${QM52_PRIVATE_LIBDIR})
if(TARGET qm52sound)
    install(TARGETS qm52sound LIBRARY DESTINATION ${QM52_PRIVATE_LIBDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/assets/${QM52_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/${QM52_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/qm52-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${QM52_APP_ID}.png)
endforeach()

# Manual pages and the Debian changelog compressed as Debian wants them (gzip -9n: no name or
# time stamp, so that the same sources give the same package). Made when CMake configures,
# since the program's targets are all run.sh builds.
set(QM52_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${QM52_PACKAGING_DIR})
function(qm52_gzip source target)
    execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
foreach(page QM52.1 qm52-probe.1 qm52d.8)
    qm52_gzip(${CMAKE_SOURCE_DIR}/docs/man/${page} ${QM52_PACKAGING_DIR}/${page}.gz)
    string(REGEX REPLACE ".*\\." "" section ${page})
    install(FILES ${QM52_PACKAGING_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.Debian.in
               ${QM52_PACKAGING_DIR}/changelog.Debian @ONLY)
qm52_gzip(${QM52_PACKAGING_DIR}/changelog.Debian ${QM52_PACKAGING_DIR}/changelog.Debian.gz)

# The documentation folder is named after the package, as Debian has it.
set(QM52_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/qm52)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${QM52_DOCDIR})
install(FILES ${QM52_PACKAGING_DIR}/changelog.Debian.gz DESTINATION ${QM52_DOCDIR})

# The service's units and its system user, installed and packed but never enabled or started:
# that is the administrator's `systemctl enable --now qm52`. The units name the program where
# it is installed, which only the install knows: a plain install's prefix, or the package's
# where cpack stages the files.
set(QM52_PACKAGE_PREFIX /usr)
install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    if(prefix MATCHES \"/_CPack_Packages/\")
        set(prefix ${QM52_PACKAGE_PREFIX})
    endif()
    set(QM52_UNIT_BINDIR \"\${prefix}/${CMAKE_INSTALL_BINDIR}\")
    foreach(unit qm52 qm52-user)
        configure_file(${CMAKE_SOURCE_DIR}/packaging/\${unit}.service.in
                       ${QM52_PACKAGING_DIR}/units/\${unit}/qm52.service @ONLY)
    endforeach()
")
install(FILES ${QM52_PACKAGING_DIR}/units/qm52/qm52.service DESTINATION lib/systemd/system)
install(FILES ${QM52_PACKAGING_DIR}/units/qm52-user/qm52.service DESTINATION lib/systemd/user)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/qm52.sysusers DESTINATION lib/sysusers.d
        RENAME qm52.conf)

# Debian package. The Qt libraries and everything else the binaries link come from
# dpkg-shlibdeps; libuartio.so is the package's own.
set(CPACK_PACKAGE_NAME qm52)
set(CPACK_PACKAGE_VENDOR "QM52 developers")
set(CPACK_PACKAGE_CONTACT "qm52@example.org")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QM52_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "temperature monitor for a 1-Wire sensor on a serial port
QM52 reads one DS18B20, DS18S20 or DS1820 sensor through an echoing 1-Wire
adapter on a serial port or USB converter, shows the value, a thermometer and a
graph, raises an alarm outside a set range and exports the value to text files.
.
qm52-probe reads the sensor once from a script, with distinct exit codes and
JSON output. qm52d measures without a window, as the systemd service qm52,
which the package installs but does not enable.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${QM52_PACKAGE_PREFIX})
# Makes the service's system user; enables and starts nothing.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# Qt loads its X11 and Wayland platform plug-ins at run time, which dpkg-shlibdeps cannot
# see; Liberation stands in for the form's fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
set(CPACK_STRIP_FILES ON)
include(CPack)
