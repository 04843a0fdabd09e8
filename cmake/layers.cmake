# The program's libraries follow its folders, and each one sees only the
# headers of what it links: a library's folder under src/ is exported
# through an include root of its own, holding nothing but a link to that
# folder. So `#include "ui/model/form.h"` resolves only in targets that link
# the control model, and a lower layer cannot include a higher one.

# orvwin_export_folder(TARGET FOLDER) exports src/FOLDER to TARGET and to
# everything that links it, as "FOLDER/name.h": the path of the file under
# src/.
function(orvwin_export_folder target folder)
    set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
    set(link ${root}/${folder})
    set(source ${PROJECT_SOURCE_DIR}/src/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A build folder made before a folder moved holds a link to where it was.
    if(IS_SYMLINK ${link})
        file(READ_SYMLINK ${link} current)
        if(NOT current STREQUAL source)
            file(REMOVE ${link})
        endif()
    endif()
    if(NOT EXISTS ${link})
        file(CREATE_LINK ${source} ${link} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()

# orvwin_add_library(TARGET FOLDER source...): a static library of the
# program's own code in src/FOLDER. Its code never turns bytes into text by
# accident: captions, settings and documents are Windows-1252 and are
# decoded in one place.
function(orvwin_add_library target folder)
    add_library(${target} STATIC ${ARGN})
    orvwin_export_folder(${target} ${folder})
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
endfunction()
