# Run at build time: writes the gdk-pixbuf cache entry of the loader MODULE
# into CACHE with QUERY (gdk-pixbuf-query-loaders), with PRELOAD (a
# sanitizer's runtime) preloaded when it is set.
set(command ${QUERY} ${MODULE})
if(PRELOAD)
  set(command ${CMAKE_COMMAND} -E env LD_PRELOAD=${PRELOAD} ASAN_OPTIONS=detect_leaks=0 ${command})
endif()
execute_process(COMMAND ${command} OUTPUT_VARIABLE entry ERROR_VARIABLE messages
                RESULT_VARIABLE status)
# The query reports a module that does not load on its standard error and
# still succeeds, with no entry.
if(NOT status EQUAL 0 OR NOT entry MATCHES "\n\"flic\" ")
  message(FATAL_ERROR "gdk-pixbuf-query-loaders made no entry for ${MODULE}:\n${messages}${entry}")
endif()
file(WRITE ${CACHE} "${entry}")
