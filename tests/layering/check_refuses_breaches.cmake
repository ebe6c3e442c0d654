# SPDX-License-Identifier: MIT
# The layering check run on its fixture (fixture/), a tree in which the
# program includes the display library's header by a relative path, that
# header includes a desktop's, and the program's target links the display
# library's: the check must fail and name each of the three, where it is.
#   cmake -DFIXTURE=... -DSCRATCH=... -DCOMPILER=... -P check_refuses_breaches.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable FIXTURE SCRATCH COMPILER)
    if(NOT ${variable})
        message(FATAL_ERROR "check_refuses_breaches.cmake needs -D${variable}=...")
    endif()
endforeach()

# The fixture's build, as the configure step would write it.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/layering)
set(source ${FIXTURE}/src/reaches_up.cpp)
file(WRITE ${SCRATCH}/compile_commands.json "[
{
  \"directory\": \"${SCRATCH}\",
  \"command\": \"${COMPILER} -std=c++20 -o reaches_up.cpp.o -c ${source}\",
  \"file\": \"${source}\"
}
]
")
file(WRITE ${SCRATCH}/layering/targets.cmake
    "hello_world_target([==[fixture_program]==] [==[src]==] [==[fixture_display_library]==])\n"
    "hello_world_target([==[fixture_display_library]==] [==[xprobe]==] [==[]==])\n")

execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -DBINARY_DIR=${SCRATCH}
        -P ${CMAKE_CURRENT_LIST_DIR}/check_layering.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
message(NOTICE "What the check said of the fixture:\n${said}")

set(expected
    "src/reaches_up.cpp:4: includes xprobe/probe.hpp, of the display library (xprobe/): the program (src/) may include only from src/"
    "xprobe/probe.hpp:5: includes tests/desktops/desktop.hpp, of the tests' desktops (tests/desktops/): the display library (xprobe/) may include only from xprobe/"
    "src/CMakeLists.txt: target fixture_program links fixture_display_library, of the display library (xprobe/): the program (src/) may link only")
set(missing)
foreach(line IN LISTS expected)
    string(FIND "${said}" "${line}" at)
    if(at EQUAL -1)
        list(APPEND missing "${line}")
    endif()
endforeach()
if(status EQUAL 0)
    message(FATAL_ERROR "The check passed a tree whose program reaches the display library and whose display library reaches a desktop")
endif()
if(missing)
    list(JOIN missing "\n" missing)
    message(FATAL_ERROR "The check failed (${status}), but did not say:\n${missing}")
endif()
message(NOTICE "The check refused the fixture, naming each of its three breaches where it lies.")
