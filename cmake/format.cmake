# The code's style (.clang-format) on the project's own C++ sources: every
# .cpp and .h under src/, tests/, bench/ and tools/, listed when it runs, so
# that a new file is never missed and nothing generated or vendored is
# touched.
#
#   cmake -DSOURCE_DIR=... [-DCLANG_FORMAT=...] -DMODE=check -P format.cmake
#       fails, naming each file and line, when a file is not formatted
#   cmake -DSOURCE_DIR=... [-DCLANG_FORMAT=...] -DMODE=fix -P format.cmake
#       formats the files in place
if(NOT CLANG_FORMAT)
    find_program(CLANG_FORMAT clang-format REQUIRED)
endif()

set(files)
foreach(folder src tests bench tools)
    file(GLOB_RECURSE found LIST_DIRECTORIES false
        ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
    list(APPEND files ${found})
endforeach()
list(SORT files)

if(MODE STREQUAL "fix")
    execute_process(COMMAND ${CLANG_FORMAT} -i ${files} COMMAND_ERROR_IS_FATAL ANY)
elseif(MODE STREQUAL "check")
    execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files} RESULT_VARIABLE failed)
    list(LENGTH files count)
    if(failed)
        message(FATAL_ERROR "Not formatted as .clang-format says (above); `make format` formats them.")
    endif()
    message(STATUS "${count} files formatted as .clang-format says")
else()
    message(FATAL_ERROR "MODE must be check or fix")
endif()
