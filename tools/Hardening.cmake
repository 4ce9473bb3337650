# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening options of dpkg-buildflags, with every feature on, for all targets. The
# optimisation and debug options stay the build type's; the file prefix map is left out,
# since it names the source folder and would keep the compiler cache from sharing objects
# between checkouts.
function(qm52_dpkg_buildflags variable output)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${QM52_DPKG_BUILDFLAGS} --get ${variable}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-g|^-O|^-ffile-prefix-map=")
    set(${output} ${flags} PARENT_SCOPE)
endfunction()

qm52_dpkg_buildflags(CPPFLAGS QM52_HARDENING_CPPFLAGS)
qm52_dpkg_buildflags(CXXFLAGS QM52_HARDENING_CXXFLAGS)
qm52_dpkg_buildflags(LDFLAGS QM52_HARDENING_LDFLAGS)
# Fortified functions need the optimiser; without it the C library only warns.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(${QM52_HARDENING_CPPFLAGS})
endif()
add_compile_options(${QM52_HARDENING_CXXFLAGS})
add_link_options(${QM52_HARDENING_LDFLAGS})
