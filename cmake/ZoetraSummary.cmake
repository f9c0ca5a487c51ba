# What this configuration builds, one line for each part that depends on
# something found on the machine: what was found, what it brings, and what
# is left out and why (with the Debian package or the setting that brings
# it), and where the plugins that a Qt or GTK program loads are installed.
# Included once, at the end of the top-level CMakeLists.txt.

# zoetra_summary_line(TEXT...): the pieces of TEXT joined.
function(zoetra_summary_line)
  string(CONCAT text ${ARGV})
  message(STATUS "Zoetra: ${text}")
endfunction()

# "PREFIX/DIR" for a folder relative to the prefix, DIR when absolute.
function(zoetra_under_prefix dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "PREFIX/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# True when a target's definitions (PROPERTY) hold DEFINITION.
function(zoetra_target_defines target property definition out)
  set(${out} OFF PARENT_SCOPE)
  if(TARGET ${target})
    get_target_property(definitions ${target} ${property})
    if(definitions AND "${definition}" IN_LIST definitions)
      set(${out} ON PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(zoetra_print_summary)
  get_target_property(type zoetra TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(kind "shared libraries")
  else()
    set(kind "static libraries (-DBUILD_SHARED_LIBS=ON makes them shared)")
  endif()
  zoetra_summary_line("version ${PROJECT_VERSION}, ${kind}, PREFIX below: ${CMAKE_INSTALL_PREFIX} "
                      "or the --prefix of cmake --install")
  if(NOT ZOETRA_TOP_LEVEL AND NOT ZOETRA_BUILD_PROGRAM)
    zoetra_summary_line("a subproject: the libraries only, no program, desktop files, tests or "
                        "benchmarks (ZOETRA_BUILD_PROGRAM, ZOETRA_BUILD_TESTS build them)")
  endif()

  # SDL2: a window and sound.
  if(TARGET zoetra_sdl)
    zoetra_summary_line("SDL2 ${SDL2_VERSION} found: windows and sound (Zoetra::SDL, zoetra play)")
  else()
    zoetra_summary_line("SDL2 left out (ZOETRA_WITH_SDL is OFF): windows stay in memory, play is "
                        "silent, zoetra play needs --headless")
  endif()

  # Qt 6: the widget and the image plugin.
  if(TARGET zoetra_qt)
    zoetra_summary_line("Qt ${Qt6_VERSION} found: the Qt widget (Zoetra::Qt) and the Qt image plugin")
    set(qt_plugins "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")
    set(dir "${ZOETRA_QT_PLUGIN_INSTALL_DIR}")
    set(line "the Qt image plugin installs into ")
    if(dir STREQUAL qt_plugins)
      string(APPEND line "${dir}/imageformats, Qt's own plugin folder")
    elseif(IS_ABSOLUTE "${dir}")
      string(APPEND line "${dir}/imageformats: Qt programs find it with QT_PLUGIN_PATH=${dir}")
    elseif(dir STREQUAL QT6_INSTALL_PLUGINS)
      string(APPEND line "PREFIX/${dir}/imageformats, which is Qt's own plugin folder when PREFIX is "
             "${QT6_INSTALL_PREFIX}: under another prefix Qt programs find it with "
             "QT_PLUGIN_PATH=PREFIX/${dir}, or -DZOETRA_QT_PLUGIN_INSTALL_DIR=${qt_plugins} "
             "installs it in Qt's own folder")
    else()
      string(APPEND line "PREFIX/${dir}/imageformats: Qt programs find it with QT_PLUGIN_PATH=PREFIX/${dir}")
    endif()
    zoetra_summary_line("${line}")
  elseif(Qt6_FOUND)
    if(ZOETRA_TOP_LEVEL)
      set(why "ZOETRA_WITH_QT is OFF")
    else()
      set(why "a subproject builds them with -DZOETRA_WITH_QT=ON")
    endif()
    zoetra_summary_line("Qt ${Qt6_VERSION} found, the Qt widget and image plugin left out (${why})")
  else()
    zoetra_summary_line("Qt 6.4 or later not found (Debian: qt6-base-dev): no Qt widget or image plugin")
  endif()

  if(NOT ZOETRA_BUILD_PROGRAM)
    return()
  endif()

  # The program's optional libraries.
  if(PNG_FOUND)
    zoetra_summary_line("libpng ${PNG_VERSION} found: zoetra export and make read and write PNG, "
                        "the desktop entry has its icons")
  else()
    zoetra_summary_line("libpng not found (Debian: libpng-dev): no PNG in zoetra export and make, "
                        "no thumbnails, no icons for the desktop entry")
  endif()
  zoetra_target_defines(zoetra_tools INTERFACE_COMPILE_DEFINITIONS ZOETRA_HAVE_GIF=1 gif)
  if(gif)
    zoetra_summary_line("giflib ${GIF_VERSION} found: zoetra export writes GIF, zoetra make reads it")
  else()
    zoetra_summary_line("giflib not found (Debian: libgif-dev): no GIF in zoetra export and make")
  endif()
  zoetra_target_defines(zoetra_cli COMPILE_DEFINITIONS ZOETRA_HAVE_IMAGEQUANT=1 imagequant)
  if(imagequant)
    zoetra_summary_line("libimagequant ${IMAGEQUANT_VERSION} found: zoetra make --quantize "
                        "(the zoetra program is then under the GPL-3, see README.md)")
  else()
    zoetra_summary_line("libimagequant not found (Debian: libimagequant-dev): "
                        "zoetra make --quantize says it is not there")
  endif()

  # gdk-pixbuf: the loader GTK programs read FLIC files through.
  if(TARGET zoetra_pixbuf_loader)
    zoetra_under_prefix("${ZOETRA_PIXBUF_LOADER_DIR}" loader_dir)
    zoetra_summary_line("gdk-pixbuf ${GDK_PIXBUF_VERSION} found: the gdk-pixbuf loader, installed "
                        "into ${loader_dir} (README.md, \"The gdk-pixbuf loader\")")
  elseif(NOT ZOETRA_WITH_PIXBUF)
    zoetra_summary_line("the gdk-pixbuf loader left out (ZOETRA_WITH_PIXBUF is OFF)")
  else()
    zoetra_summary_line("gdk-pixbuf not found (Debian: libgdk-pixbuf-2.0-dev): no gdk-pixbuf loader")
  endif()

  # Google Benchmark: the benchmarks, with the tests.
  if(TARGET decode_bench)
    zoetra_summary_line("Google Benchmark found: the benchmarks of bench/")
  elseif(ZOETRA_BUILD_TESTS)
    zoetra_summary_line("Google Benchmark not found (Debian: libbenchmark-dev): no benchmarks")
  else()
    zoetra_summary_line("no tests or benchmarks (ZOETRA_BUILD_TESTS is OFF)")
  endif()
endfunction()

zoetra_print_summary()
