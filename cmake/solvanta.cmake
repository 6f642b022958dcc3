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
