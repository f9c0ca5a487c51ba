# zoetra_add_library(TARGET EXPORT_NAME NAME SOURCES file... [HEADERS file...])
#
# A library a host links: the target TARGET with the alias Zoetra::NAME
# (the name it has in the installed package too), shared or static as
# BUILD_SHARED_LIBS says. Only what is marked ZOETRA_API (platform/export.h)
# is exported from a shared build. The include path is the source root in
# the build and include/zoetra when installed, so both read
# "Zoetra/Zoetra.h". HEADERS are the public headers, installed under
# include/zoetra at their place in the source tree; a header that is not
# listed stays internal.
function(zoetra_add_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "EXPORT_NAME" "SOURCES;HEADERS")
  add_library(${target} ${ARG_SOURCES})
  add_library(Zoetra::${ARG_EXPORT_NAME} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${ARG_EXPORT_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    # A shared library finds the others it needs beside itself when
    # installed, so nothing needs LD_LIBRARY_PATH.
    INSTALL_RPATH "$ORIGIN")
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zoetra>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(ZOETRA_INSTALL)
    install(TARGETS ${target} EXPORT ZoetraTargets
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    foreach(header IN LISTS ARG_HEADERS)
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      get_filename_component(dir ${path} DIRECTORY)
      install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zoetra/${dir})
    endforeach()
  endif()
endfunction()
