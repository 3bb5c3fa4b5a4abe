# Every third-party dependency is found here, once, and exposed as a target.
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network OpenGL Test DBus)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS system filesystem thread chrono)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLOG REQUIRED IMPORTED_TARGET libglog)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample libavfilter)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET
  xcb xcb-shm xcb-render xcb-xfixes xcb-randr xcb-xinput xcb-xtest xcb-xinerama)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse libpulse-simple)
find_package(GTest REQUIRED)

add_library(zv_glog INTERFACE)
target_link_libraries(zv_glog INTERFACE PkgConfig::GLOG)
target_compile_definitions(zv_glog INTERFACE GLOG_NO_ABBREVIATED_SEVERITIES)
