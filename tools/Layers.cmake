# SPDX-License-Identifier: GPL-3.0-or-later
# The program's libraries, one per folder, and the check that they form layers.
#
# CMake itself accepts a cycle between static libraries: it repeats the libraries of the cycle
# on the link line instead of refusing it. qm52_check_layers() therefore walks the links of
# every library made with qm52_library() at configure time and stops with an error on a cycle.

set_property(GLOBAL PROPERTY QM52_LIBRARIES "")

# qm52_library(NAME SOURCES ...): a static library of the calling folder, its headers named
# from the source root, its links given by target_link_libraries in the folder.
function(qm52_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY QM52_LIBRARIES ${name})
endfunction()

# Depth-first walk of the links of `target`; `path` is the chain that led here.
function(qm52_walk_links target path)
    if(target IN_LIST path)
        list(APPEND path ${target})
        list(JOIN path " -> " chain)
        message(FATAL_ERROR "Library cycle: ${chain}. A folder may use only the folders below it.")
    endif()
    get_property(done GLOBAL PROPERTY QM52_LAYERS_DONE)
    if(target IN_LIST done)
        return()
    endif()
    list(APPEND path ${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interfaceLinks ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interfaceLinks)
        if(TARGET ${link})
            get_property(ours GLOBAL PROPERTY QM52_LIBRARIES)
            if(link IN_LIST ours)
                qm52_walk_links(${link} "${path}")
            endif()
        endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY QM52_LAYERS_DONE ${target})
endfunction()

function(qm52_check_layers)
    get_property(libraries GLOBAL PROPERTY QM52_LIBRARIES)
    foreach(library IN LISTS libraries)
        qm52_walk_links(${library} "")
    endforeach()
endfunction()
