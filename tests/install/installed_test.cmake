# Installs the build into a prefix of its own (-DBUILD, -DPREFIX) and reads a page there as the
# installed program would: the probe (-DPROBE), copied beside it, finds its parser by the
# program's own rule and reads a page through it.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
    RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
    message(FATAL_ERROR "cmake --install failed:\n${said}")
endif()
file(REAL_PATH "${PREFIX}/bin" bin)
foreach(program veldrin veldrin-pageparse)
    if(NOT EXISTS "${bin}/${program}" OR IS_DIRECTORY "${bin}/${program}")
        message(FATAL_ERROR "${program} is not installed in ${bin}:\n${said}")
    endif()
endforeach()

get_filename_component(probe "${PROBE}" NAME)
file(COPY "${PROBE}" DESTINATION "${bin}")
execute_process(COMMAND "${bin}/${probe}" RESULT_VARIABLE failed OUTPUT_VARIABLE read ERROR_VARIABLE said)
set(expected "${bin}/veldrin-pageparse\nread by the parser\n")
if(failed OR NOT read STREQUAL expected)
    message(FATAL_ERROR "the installed program reads no page: exit ${failed}\n${read}${said}\nexpected\n${expected}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
