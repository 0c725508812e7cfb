# Fails when a file of one of the application's folders includes a header of a folder that the folder
# does not stand on: a reach past its layer that no link would show (a header's inline code, a type, a
# constant).
# Usage: cmake -DROOT=<Sources/VeltoDesktop> -DFOLDER=<Views> -DALLOWED=<Views,Desktop,...> -DSTAMP=<file>
#              -P IncludeCheck.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" allowed "${ALLOWED}")
file(GLOB files ${ROOT}/${FOLDER}/*.cpp ${ROOT}/${FOLDER}/*.hpp)
set(reaches)
foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]VeltoDesktop/")
    foreach(include IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]VeltoDesktop/([^\">]*)[\">].*$" "\\1" header
                             "${include}")
        get_filename_component(folder "${header}" DIRECTORY)
        if(NOT folder IN_LIST allowed)
            file(RELATIVE_PATH shown ${ROOT} ${file})
            string(APPEND reaches "\n  ${shown} includes VeltoDesktop/${header}")
        endif()
    endforeach()
endforeach()
if(reaches)
    string(REPLACE ";" ", " declared "${allowed}")
    message(FATAL_ERROR "${FOLDER}/ stands on ${declared} alone:${reaches}")
endif()
file(TOUCH ${STAMP})
