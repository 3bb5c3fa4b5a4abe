# Build-time measures, applied once every area has defined its targets:
# lld as the linker and, on request (-DZV_PCH=ON), precompiled third-party
# headers per area library and one shared set for the tests. scripts/test
# turns them on: with clang they take a fifth off an editor test's compile.
# With GCC and the sanitizers, loading its precompiled headers (over 100 MB)
# costs more than the parsing it saves, so they are off by default.
option(ZV_PCH "Precompile the third-party headers" OFF)

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZV_HAVE_LLD)
if(ZV_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# With the project's libraries shared (-DBUILD_SHARED_LIBS=ON, as scripts/test
# builds them), an executable relinks only when its own objects change, not
# whenever a library it loads does.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# Header sets. Only headers outside the project: a project header in a
# precompiled set would rebuild every file of the area when it changes.
set(ZV_PCH_STD <algorithm> <atomic> <chrono> <cstdint> <cstring> <deque> <functional> <map> <memory>
  <mutex> <set> <sstream> <stdexcept> <string> <thread> <utility> <vector>)
set(ZV_PCH_BOOST <boost/shared_ptr.hpp> <boost/make_shared.hpp> <boost/intrusive_ptr.hpp>
  <boost/throw_exception.hpp> <boost/exception/all.hpp> <boost/function.hpp>)
set(ZV_PCH_GLOG <glog/logging.h>)
set(ZV_PCH_QTCORE <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QList> <QMap> <QObject>
  <QString> <QStringList> <QThread> <QVariant> <QVector>)
set(ZV_PCH_QTGUI <QColor> <QImage> <QPainter> <QRect>)
set(ZV_PCH_QTWIDGETS <QApplication> <QWidget>)
set(ZV_PCH_FFMPEG ${CMAKE_CURRENT_LIST_DIR}/pch/ffmpeg.h)
set(ZV_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# zv_precompile(<target> <set names...>), e.g. zv_precompile(zv_media STD GLOG FFMPEG).
function(zv_precompile target)
  if(NOT ZV_PCH OR NOT TARGET ${target})
    return()
  endif()
  set(headers)
  foreach(set ${ARGN})
    list(APPEND headers ${ZV_PCH_${set}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without a timestamp in the header, ccache can cache its users.
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# Every area library precompiles what its sources draw on; the list names
# each target once, and a target an area does not define is passed over.
function(zv_precompile_areas)
  zv_precompile(zv_core STD BOOST GLOG)
  zv_precompile(zv_audio STD)
  zv_precompile(zv_desktop STD BOOST GLOG QTCORE QTGUI)
  zv_precompile(zv_media STD BOOST GLOG FFMPEG)
  zv_precompile(zv_presets STD BOOST GLOG FFMPEG)
  zv_precompile(zv_app STD BOOST GLOG QTCORE QTGUI QTWIDGETS)
  zv_precompile(zv_widgets STD QTCORE QTGUI QTWIDGETS)
  zv_precompile(oromel STD BOOST GLOG QTCORE)
  zv_precompile(pindrel_lib STD BOOST GLOG QTCORE QTGUI QTWIDGETS FFMPEG)
  zv_precompile(dorun_lib STD BOOST GLOG QTCORE QTGUI QTWIDGETS)
  zv_light_flags()
  zv_unity(dorun_lib pindrel_lib)
endfunction()

# The application libraries compile in batches of neighbouring sources: each
# of their files spends most of its compile time on the headers and
# templates the batch shares. A source with options of its own compiles
# alone, as does one marked SKIP_UNITY_BUILD_INCLUSION.
option(ZV_UNITY "Compile the application libraries in batches" ON)
function(zv_unity)
  if(NOT ZV_UNITY)
    return()
  endif()
  foreach(target ${ARGN})
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
  endforeach()
endfunction()

# In the sanitizer build (ZV_TEST_CXX_FLAGS set), code that does not move
# pixels or sound takes the tests' flags. At -O1 the sanitizers' checks are
# inlined along with everything else: an editor source compiled five times
# slower than at -O0 into an object with six times the check data, which
# every test executable then relocates and scans at start. The capture,
# media and player code keep the build type's optimisation, and so do the
# recorder's capture sources.
function(zv_light_flags)
  if(NOT ZV_TEST_CXX_FLAGS)
    return()
  endif()
  zv_test_flags(dorun_lib pindrel_lib zv_widgets zv_app oromel Dorun)
  # Optimised as the build type says (source options come after the target's).
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  separate_arguments(optimised UNIX_COMMAND "${CMAKE_CXX_FLAGS_${type}}")
  zv_keep_optimised(pindrel_lib "${optimised}" "^(Core|Platforms)/|/ImageGenerator\\.cpp$")
endfunction()

# zv_keep_optimised(<target> <flags> <regex>): the target's sources (paths
# relative to its folder) matching the regex compile with <flags>, and
# without the target's precompiled headers (built with the target's flags).
function(zv_keep_optimised target flags regex)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(kept)
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    file(RELATIVE_PATH relative ${dir} ${path})
    if(relative MATCHES "${regex}" AND relative MATCHES "\\.cpp$")
      list(APPEND kept ${source})
    endif()
  endforeach()
  set_source_files_properties(${kept} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${flags}" SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Qt's code generators run only for targets that need them. With AUTOMOC on
# everywhere, every target gets a scan step and a generated source to
# compile, most of them empty. moc scans a target's sources and the headers
# named like them, so those are what is looked at here.
function(zv_autogen_where_needed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files)
    foreach(source ${sources})
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      list(APPEND files ${path})
      get_filename_component(stem ${path} NAME_WLE)
      get_filename_component(folder ${path} DIRECTORY)
      foreach(ext h hpp hxx hh)
        list(APPEND files ${folder}/${stem}.${ext} ${folder}/${stem}_p.${ext})
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES files)
    set(moc OFF)
    set(uic OFF)
    foreach(file ${files})
      if(NOT EXISTS ${file} OR IS_DIRECTORY ${file} OR NOT file MATCHES "\\.(h|hpp|hxx|hh|c|cc|cpp|cxx)$")
        continue()
      endif()
      # One read per file; the lines found tell which generator they need.
      file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#include [\"<][^\">]*moc|#include [\"<]ui_")
      foreach(hit ${hits})
        if(hit MATCHES "#include [\"<]ui_")
          set(uic ON)
        else()
          set(moc ON)
        endif()
      endforeach()
    endforeach()
    if(NOT moc)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
    if(NOT uic)
      set_target_properties(${target} PROPERTIES AUTOUIC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    zv_autogen_where_needed(${subdir})
  endforeach()
endfunction()
