# Run by `cmake --install`: writes the desktop entry and the thumbnailer
# entry from their .in files, naming the program where this install puts
# it (CMAKE_INSTALL_PREFIX here is the install's prefix, --prefix included).
#
# In: ZOETRA_ENTRIES_SOURCE (the .in files), ZOETRA_ENTRIES_OUTPUT (where
# they go before they are installed), ZOETRA_BINDIR (CMAKE_INSTALL_BINDIR).

if(IS_ABSOLUTE "${ZOETRA_BINDIR}")
  set(ZOETRA_PROGRAM "${ZOETRA_BINDIR}/zoetra")
else()
  set(ZOETRA_PROGRAM "${CMAKE_INSTALL_PREFIX}/${ZOETRA_BINDIR}/zoetra")
endif()

# The path is one word of an Exec line, which file managers split as a
# shell does: characters that would end the word, quote or escape, or
# expand, are refused; a path with spaces or other characters the
# entries' rules reserve is quoted.
if(ZOETRA_PROGRAM MATCHES "[\"`$\\\\%\n\r\t]")
  message(FATAL_ERROR
    "Zoetra: the program's path ${ZOETRA_PROGRAM} holds a character that a desktop "
    "entry's Exec line cannot carry as it is (\" ` $ \\ % or a control character); "
    "install under a plainer prefix.")
endif()
if(ZOETRA_PROGRAM MATCHES "[^A-Za-z0-9/._+,:@=-]")
  set(ZOETRA_PROGRAM_WORD "\"${ZOETRA_PROGRAM}\"")
else()
  set(ZOETRA_PROGRAM_WORD "${ZOETRA_PROGRAM}")
endif()

foreach(entry zoetra.desktop zoetra.thumbnailer)
  configure_file("${ZOETRA_ENTRIES_SOURCE}/${entry}.in" "${ZOETRA_ENTRIES_OUTPUT}/${entry}" @ONLY)
endforeach()
