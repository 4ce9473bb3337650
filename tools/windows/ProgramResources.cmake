# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows resources of a program: the program icon (made from the icon PNGs, which Windows
# takes inside an .ico), the version record and the manifest.

set(QM52_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})

# qm52_windows_resources(TARGET)
function(qm52_windows_resources target)
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/${target}.ico)
    file(GLOB pngs ${PROJECT_SOURCE_DIR}/assets/icons/qm52-*.png)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_custom_command(OUTPUT ${icon}
        COMMAND Python3::Interpreter ${QM52_WINDOWS_DIR}/make_ico.py ${icon} ${pngs}
        DEPENDS ${QM52_WINDOWS_DIR}/make_ico.py ${pngs}
        COMMENT "Program icon ${target}.ico")
    set(QM52_ICON ${icon})
    set(QM52_MANIFEST ${QM52_WINDOWS_DIR}/QM52.manifest)
    configure_file(${QM52_WINDOWS_DIR}/QM52.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
        OBJECT_DEPENDS "${icon};${QM52_MANIFEST}")
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
