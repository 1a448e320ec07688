# Installs the build into STAGE (as DESTDIR) and checks what arrived.
file(REMOVE_RECURSE ${STAGE})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(root ${STAGE}${PREFIX})
set(program ${PREFIX}/${BINDIR}/zelvor-ondrel)
foreach(file ${BINDIR}/zelvor-ondrel
             ${DATADIR}/applications/zelvor-ondrel.desktop
             ${DATADIR}/icons/hicolor/128x128/apps/zelvor-ondrel.png
             ${DATADIR}/icons/hicolor/256x256/apps/zelvor-ondrel.png)
    if(NOT EXISTS ${root}/${file})
        message(FATAL_ERROR "not installed: ${file}\n${output}")
    endif()
endforeach()

# The menu entry starts the installed program with the installed icon.
file(STRINGS ${root}/${DATADIR}/applications/zelvor-ondrel.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Zelvor Ondrel"
             "Exec=\"${program}\"" "TryExec=${program}" "Icon=zelvor-ondrel")
    list(FIND entry "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the menu entry lacks the line ${line}:\n${entry}")
    endif()
endforeach()

# The desktop reads the menu entry as written: the validator, which the
# desktops' menu tools follow, has nothing to say of it (it ends with status 0
# also for what it calls errors).
find_program(VALIDATOR desktop-file-validate)
if(NOT VALIDATOR)
    message(FATAL_ERROR "desktop-file-validate is missing: install the test packages "
                        "(tools/packages.sh)")
endif()
execute_process(
    COMMAND ${VALIDATOR} ${root}/${DATADIR}/applications/zelvor-ondrel.desktop
    RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate refuses the menu entry:\n${said}")
endif()

# The two icons are the picture and its twin, at the sizes of their folders
# (a PNG's width and height stand in bytes 16 to 23).
foreach(size 128 256)
    file(READ ${root}/${DATADIR}/icons/hicolor/${size}x${size}/apps/zelvor-ondrel.png header
         LIMIT 24 HEX)
    math(EXPR hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" hex ${hex})
    string(LENGTH ${hex} digits)
    while(digits LESS 8)
        string(PREPEND hex "0")
        string(LENGTH ${hex} digits)
    endwhile()
    string(SUBSTRING ${header} 32 16 dimensions)
    if(NOT dimensions STREQUAL "${hex}${hex}")
        message(FATAL_ERROR "the ${size} icon is ${dimensions}, not ${size} x ${size}")
    endif()
endforeach()
file(REMOVE_RECURSE ${STAGE})
