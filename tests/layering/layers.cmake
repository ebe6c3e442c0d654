# SPDX-License-Identifier: MIT
# The layers of the code and what each may use: the one account of them
# that the build checks (check_layering.cmake, ctest -R layering) and that
# docs/architecture.md explains. A lower layer never reaches an upper one:
# the program knows nothing of the tests or of the library that drives its
# window, that library nothing of the desktops, and what a user's build
# makes (the program, and the snapshot tool with the display library under
# it) needs none of the tests' libraries.

# Each layer, by the folders its files and targets lie in (the longest
# folder that holds a file decides; "." is the top-level CMakeLists.txt).
set(hello_world_layers program web display_library desktops snapshot_tool benchmark tests build)
set(hello_world_layer_program_folders src)
set(hello_world_layer_web_folders web)
set(hello_world_layer_display_library_folders xprobe)
set(hello_world_layer_desktops_folders tests/desktops)
set(hello_world_layer_snapshot_tool_folders tools)
set(hello_world_layer_benchmark_folders bench)
set(hello_world_layer_tests_folders tests)
set(hello_world_layer_build_folders .)

set(hello_world_layer_program_title "the program (src/)")
set(hello_world_layer_web_title "the web platform (web/)")
set(hello_world_layer_display_library_title "the display library (xprobe/)")
set(hello_world_layer_desktops_title "the tests' desktops (tests/desktops/)")
set(hello_world_layer_snapshot_tool_title "the snapshot tool (tools/)")
set(hello_world_layer_benchmark_title "the benchmark (bench/)")
set(hello_world_layer_tests_title "the tests (tests/)")
set(hello_world_layer_build_title "the build's own settings (CMakeLists.txt)")

# The layers whose headers each may include.
set(hello_world_layer_program_includes program)
set(hello_world_layer_web_includes)
set(hello_world_layer_display_library_includes display_library)
set(hello_world_layer_desktops_includes display_library desktops)
set(hello_world_layer_snapshot_tool_includes display_library snapshot_tool)
set(hello_world_layer_benchmark_includes display_library desktops benchmark)
set(hello_world_layer_tests_includes program display_library desktops tests)
set(hello_world_layer_build_includes)

# The layers whose targets each may link.
set(hello_world_layer_program_links program web build)
set(hello_world_layer_web_links)
set(hello_world_layer_display_library_links display_library build)
set(hello_world_layer_desktops_links display_library desktops build)
set(hello_world_layer_snapshot_tool_links display_library snapshot_tool build)
set(hello_world_layer_benchmark_links display_library desktops benchmark build)
set(hello_world_layer_tests_links program web display_library desktops tests build)
set(hello_world_layer_build_links)

# The libraries from outside that each may link; "*" for any. The program
# takes GL, GLUT and Xlib alone (and user32 for the Windows message box),
# the display library Xlib, XTest, GLX and libpng, the snapshot tool CLI11:
# the packages that "Building by hand" in the README names.
set(hello_world_layer_program_libraries OpenGL::GL GLUT::GLUT FreeGLUT::freeglut_static X11::X11 user32)
set(hello_world_layer_web_libraries)
set(hello_world_layer_display_library_libraries X11::X11 X11::Xtst OpenGL::GLX PNG::PNG)
set(hello_world_layer_desktops_libraries *)
set(hello_world_layer_snapshot_tool_libraries CLI11::CLI11)
set(hello_world_layer_benchmark_libraries *)
set(hello_world_layer_tests_libraries *)
set(hello_world_layer_build_libraries)

# hello_world_layer_of(VARIABLE RELATIVE_PATH): the layer that a file or
# folder, relative to the source tree, lies in; empty where none.
function(hello_world_layer_of variable path)
    set(found "")
    set(longest -1)
    foreach(layer IN LISTS hello_world_layers)
        foreach(folder IN LISTS hello_world_layer_${layer}_folders)
            string(LENGTH "${folder}" length)
            if(folder STREQUAL ".")
                set(matches TRUE)
                set(length 0)
            elseif(path STREQUAL folder OR path MATCHES "^${folder}/")
                set(matches TRUE)
            else()
                set(matches FALSE)
            endif()
            if(matches AND length GREATER longest)
                set(found ${layer})
                set(longest ${length})
            endif()
        endforeach()
    endforeach()
    set(${variable} "${found}" PARENT_SCOPE)
endfunction()

# hello_world_write_target_graph(FILE): writes every target of the build,
# the folder it is made in and what it links, for check_layering.cmake.
# Called once every folder has made its targets (cmake_language(DEFER)).
function(hello_world_write_target_graph file)
    set(graph "# Written by the configure step (tests/layering/layers.cmake): the build's targets and their links.\n")
    set(directories ${PROJECT_SOURCE_DIR})
    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "UTILITY")
                continue()
            endif()
            set(links)
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(direct ${target} LINK_LIBRARIES)
                if(direct)
                    list(APPEND links ${direct})
                endif()
            endif()
            get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
            if(interface)
                list(APPEND links ${interface})
            endif()
            file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${directory})
            string(APPEND graph "hello_world_target([==[${target}]==] [==[${folder}]==] [==[${links}]==])\n")
        endforeach()
    endwhile()
    file(WRITE ${file} "${graph}")
endfunction()
