# Build-time measures, applied once every area has defined its targets:
# lld as the linker and, on request (-DZV_PCH=ON), precompiled third-party
# headers per area library and one shared set for the tests. Measured with
# the sanitizer flags, loading the precompiled headers (over 100 MB) costs
# more system time than the parsing it saves, so they are off by default.
option(ZV_PCH "Precompile the third-party headers" OFF)

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZV_HAVE_LLD)
if(ZV_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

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
  zv_instances_flags()
endfunction()

# The editor's Instances.cpp files compile its message templates once for
# every user, the tests above all; they take the tests' flags (at -O0 they
# compile in a third of the time, as the tests' own copies did before).
function(zv_instances_flags)
  if(NOT ZV_TEST_CXX_FLAGS OR NOT TARGET dorun_lib)
    return()
  endif()
  get_target_property(sources dorun_lib SOURCES)
  list(FILTER sources INCLUDE REGEX "/Instances\\.cpp$")
  separate_arguments(flags UNIX_COMMAND "${ZV_TEST_CXX_FLAGS}")
  set_source_files_properties(${sources} TARGET_DIRECTORY dorun_lib PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()
