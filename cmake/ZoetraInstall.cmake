# The installed package: the CMake package Zoetra (ZoetraConfig.cmake, its
# version file and the targets Zoetra::...), and the pkg-config files
# zoetra-flic.pc, zoetra.pc and zoetra-sdl.pc. The libraries, their headers and the
# program install themselves (zoetra_add_library, apps/zoetra).
include(CMakePackageConfigHelpers)

set(ZOETRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zoetra)

# What the package must find again for a host: Threads always; SDL2 only
# when the SDL back-end is a static library (a shared one carries it).
get_target_property(ZOETRA_PLATFORM_TYPE zoetra_platform TYPE)
if(ZOETRA_PLATFORM_TYPE STREQUAL "STATIC_LIBRARY")
  set(ZOETRA_STATIC ON)
else()
  set(ZOETRA_STATIC OFF)
endif()

install(EXPORT ZoetraTargets
  NAMESPACE Zoetra::
  FILE ZoetraTargets.cmake
  DESTINATION ${ZOETRA_CMAKE_DIR})
configure_package_config_file(cmake/ZoetraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZoetraConfig.cmake
  INSTALL_DESTINATION ${ZOETRA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZoetraConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/ZoetraConfig.cmake
  ${PROJECT_BINARY_DIR}/ZoetraConfigVersion.cmake
  DESTINATION ${ZOETRA_CMAKE_DIR})

# The .pc files find the prefix from where they lie, so an install with
# `cmake --install --prefix` elsewhere stays right.
set(ZOETRA_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  message(FATAL_ERROR "Zoetra: CMAKE_INSTALL_LIBDIR must be relative to the prefix")
endif()
file(RELATIVE_PATH ZOETRA_PC_TO_PREFIX /${ZOETRA_PC_DIR} /)
string(REGEX REPLACE "/$" "" ZOETRA_PC_TO_PREFIX "${ZOETRA_PC_TO_PREFIX}")
if(ZOETRA_STATIC)
  set(ZOETRA_PC_SDL_REQUIRES "zoetra sdl2")
else()
  set(ZOETRA_PC_SDL_REQUIRES "zoetra")
endif()
configure_file(cmake/zoetra-flic.pc.in ${PROJECT_BINARY_DIR}/zoetra-flic.pc @ONLY)
configure_file(cmake/zoetra.pc.in ${PROJECT_BINARY_DIR}/zoetra.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zoetra-flic.pc ${PROJECT_BINARY_DIR}/zoetra.pc
        DESTINATION ${ZOETRA_PC_DIR})
if(TARGET zoetra_sdl)
  configure_file(cmake/zoetra-sdl.pc.in ${PROJECT_BINARY_DIR}/zoetra-sdl.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/zoetra-sdl.pc DESTINATION ${ZOETRA_PC_DIR})
endif()
