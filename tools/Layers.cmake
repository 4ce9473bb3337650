# SPDX-License-Identifier: GPL-3.0-or-later
# The program's libraries, one per folder: the headers each publishes, and the check that
# they form layers.
#
# Headers are named from the source root ("bus/OneWire.h"), but no library has the source
# root on its include path. Each library has a folder of its own in the build tree,
# include/<library>/, holding one forwarding header for each header it publishes, at the same
# name; its include path carries that folder PUBLIC and include/<library>.private/, with the
# headers only its own folder uses, PRIVATE. A header is thus found only by code that links
# its library, directly or through a PUBLIC link, and a PRIVATE link leaves its headers out
# of the users' include paths; the compiler enforces both.
#
# CMake itself accepts a cycle between static libraries: it repeats the libraries of the cycle
# on the link line instead of refusing it. qm52_check_layers() therefore walks the links of
# every library made with qm52_library() at configure time and stops with an error on a cycle.

set_property(GLOBAL PROPERTY QM52_LIBRARIES "")

# qm52_headers(TARGET PUBLIC|PRIVATE HEADER...): `target` publishes (PUBLIC) or keeps for its
# own sources (PRIVATE) the headers, named from the source root.
function(qm52_headers target scope)
    set(stage ${CMAKE_BINARY_DIR}/include/${target})
    if(scope STREQUAL "PRIVATE")
        string(APPEND stage .private)
    endif()
    set(wanted "")
    foreach(header IN LISTS ARGN)
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
            message(FATAL_ERROR "${target}: no header ${header}")
        endif()
        set(forward ${stage}/${header})
        get_filename_component(forwardFolder ${forward} DIRECTORY)
        # Relative, so that every checkout's build makes the same text (the compiler cache).
        file(RELATIVE_PATH real ${forwardFolder} ${PROJECT_SOURCE_DIR}/${header})
        # Written only when the text changes, so a configure run rebuilds nothing.
        set(text "// Made by tools/Layers.cmake: ${header} as ${target} offers it.\n")
        string(APPEND text "#include \"${real}\"\n")
        file(CONFIGURE OUTPUT ${forward} CONTENT "${text}")
        list(APPEND wanted ${forward})
    endforeach()
    # A header no longer offered leaves the folder.
    file(GLOB_RECURSE staged ${stage}/*)
    foreach(old IN LISTS staged)
        if(NOT old IN_LIST wanted)
            file(REMOVE ${old})
        endif()
    endforeach()
    if(wanted)
        target_include_directories(${target} ${scope} ${stage})
    endif()
endfunction()

# qm52_library(NAME SOURCES ... [PRIVATE_HEADERS HEADER...]): a static library of the calling
# folder (or of its qt/ subfolder, where its sources are). It publishes every header of that
# folder but the PRIVATE_HEADERS (named from the folder), which only the folder's own code
# uses; its links are given by target_link_libraries in the folder.
function(qm52_library name)
    cmake_parse_arguments(L "" "" "PRIVATE_HEADERS" ${ARGN})
    set(sources ${L_UNPARSED_ARGUMENTS})
    add_library(${name} STATIC ${sources})
    list(GET sources 0 first)
    get_filename_component(part ${first} DIRECTORY)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${part})
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(TRANSFORM L_PRIVATE_HEADERS PREPEND ${folder}/)
    if(headers OR L_PRIVATE_HEADERS)
        list(REMOVE_ITEM headers ${L_PRIVATE_HEADERS})
    endif()
    qm52_headers(${name} PUBLIC ${headers})
    qm52_headers(${name} PRIVATE ${L_PRIVATE_HEADERS})
    set_property(GLOBAL APPEND PROPERTY QM52_LIBRARIES ${name})
endfunction()

# qm52_private_headers_of(TARGET LIBRARY): a program of the library's own folder (its main)
# uses the headers the library keeps private.
function(qm52_private_headers_of target library)
    target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/include/${library}.private)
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
        # A PRIVATE link of a static library reaches its users as $<LINK_ONLY:...>.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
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
