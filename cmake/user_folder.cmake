# tavik_user_folder(): assembles, in the build tree, the folder a user runs the program from.
# Each entry is copied by a build step, so the folder follows every rebuild of what it holds.
#
#   tavik_user_folder(<dir> [PROGRAM <target> <dest>]... [FILE <source> <dest>]...)
#     PROGRAM  the executable of <target>, copied to <dir>/<dest> plus the platform's suffix
#     FILE     <source> (an absolute path: a source file, or the output of a custom command
#              of the calling folder) copied to <dir>/<dest>
#
# Adds the target `user_folder`, part of the default build.
function(tavik_user_folder dir)
    set(entries ${ARGN})
    set(outputs "")
    while(entries)
        list(POP_FRONT entries kind source dest)
        if(kind STREQUAL "PROGRAM")
            set(from "$<TARGET_FILE:${source}>")
            set(to "${dir}/${dest}${CMAKE_EXECUTABLE_SUFFIX}")
        elseif(kind STREQUAL "FILE")
            set(from "${source}")
            set(to "${dir}/${dest}")
        else()
            message(FATAL_ERROR "tavik_user_folder: expected PROGRAM or FILE, got \"${kind}\"")
        endif()
        if(NOT dest)
            message(FATAL_ERROR "tavik_user_folder: ${kind} ${source} has no destination")
        endif()
        get_filename_component(toFolder "${to}" DIRECTORY)
        # DEPENDS on a target name also makes the copy wait for, and follow, its build.
        add_custom_command(OUTPUT "${to}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${toFolder}"
            COMMAND ${CMAKE_COMMAND} -E copy "${from}" "${to}"
            DEPENDS "${source}"
            COMMENT "User folder: ${dest}"
            VERBATIM)
        list(APPEND outputs "${to}")
    endwhile()
    add_custom_target(user_folder ALL DEPENDS ${outputs})
endfunction()

# tavik_user_folder_copy(<target> <scratch>): lets the test program <target> work in copies of
# the user folder (tests/cli/user_folder_copy.h), made under <scratch> in its build folder.
function(tavik_user_folder_copy target scratch)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/cli/user_folder_copy.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE
        TAVIK_USER_FOLDER="${CMAKE_BINARY_DIR}/user-folder"
        TAVIK_SCRATCH_DIR="${CMAKE_CURRENT_BINARY_DIR}/${scratch}")
    add_dependencies(${target} user_folder)
endfunction()
