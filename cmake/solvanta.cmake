# Shared compile settings for every target of the project.
function(solvanta_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(SOLVANTA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# moc must run again when the globbed file set changes (new Q_OBJECT headers). The autogen step
# only follows the files it already knows, so a changed set removes its stamp at configure time.
function(solvanta_autogen_follows_sources target)
    get_target_property(sources ${target} SOURCES)
    string(REPLACE ";" "\n" listing "${sources}")
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    set(previous "")
    if(EXISTS ${list_file})
        file(READ ${list_file} previous)
    endif()
    if(NOT previous STREQUAL "${listing}\n")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
        file(WRITE ${list_file} "${listing}\n")
    endif()
endfunction()

# Unity builds: the sources of a big target are compiled a group at a time, each group as one unit,
# so Qt's and the standard library's headers are parsed once a group instead of once a file (about
# three times less compiler time). cmake/unity_groups.py packs files that share no file-local name
# into one group; a file that defines a macro, or says "unity: alone", is compiled by itself.
option(SOLVANTA_UNITY "Compile the big targets' sources in groups (unity build)" ON)
find_program(SOLVANTA_PYTHON python3)
function(solvanta_unity_build target)
    if(NOT SOLVANTA_UNITY OR NOT SOLVANTA_PYTHON)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(paths "")
    foreach(source ${sources})
        if(source MATCHES "\\.cpp$")
            if(NOT IS_ABSOLUTE ${source})
                set(source ${source_dir}/${source})
            endif()
            list(APPEND paths ${source})
        endif()
    endforeach()
    set(groups_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_groups.txt)
    execute_process(
        COMMAND ${SOLVANTA_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py 12 ${groups_file}
                ${paths}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(WARNING "unity groups of ${target} could not be made; compiled file by file")
        return()
    endif()
    file(STRINGS ${groups_file} lines)
    foreach(line ${lines})
        string(REPLACE "|" ";" parts "${line}")
        list(GET parts 0 path)
        list(GET parts 1 group)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target}
            PROPERTIES UNITY_GROUP "${target}_${group}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
