# ZV_TEST_CXX_FLAGS: extra compile flags for test code only (scripts/test
# compiles the tests' own files with -O0: they run briefly, while the
# libraries they drive keep the build type's optimisation).
set(ZV_TEST_CXX_FLAGS "" CACHE STRING "Extra compile flags for the test executables' own sources")

# zv_test_flags(<target>...): those targets compile with ZV_TEST_CXX_FLAGS
# (nothing when it is empty); targets that do not exist are skipped.
function(zv_test_flags)
  separate_arguments(flags UNIX_COMMAND "${ZV_TEST_CXX_FLAGS}")
  foreach(target ${ARGN})
    if(TARGET ${target})
      target_compile_options(${target} PRIVATE ${flags})
    endif()
  endforeach()
endfunction()

# Each test executable runs as one CTest test by default: with the sanitizers
# a process takes most of a second to start and end (loading, leak check),
# longer than most cases. ZV_TEST_EACH_CASE=ON makes every case a CTest test
# of its own, run in a process of its own.
option(ZV_TEST_EACH_CASE "Register every GoogleTest case as a CTest test" OFF)

# Each test executable's own files compile as one unit: most of a test
# file's compile time goes to the headers and templates every file of the
# executable shares.
option(ZV_TEST_UNITY "Compile each test executable's files as one unit" ON)

# Compile settings every test executable shares: the test flags, one unit
# per executable, the precompiled test headers.
function(zv_test_build_settings target)
  if(ZV_TEST_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
  zv_test_flags(${target})
  if(ZV_PCH AND TARGET zv_test_pch)
    # The shared headers include Qt's, so every test takes Qt's usage
    # requirements (a precompiled header is only used with the same definitions).
    target_link_libraries(${target} PRIVATE Qt5::Widgets)
    target_precompile_headers(${target} REUSE_FROM zv_test_pch)
  endif()
endfunction()

# zv_add_gtest(<name> SOURCES ... [LIBS ...] [QT] [EACH_CASE] [TIMEOUT seconds] [ENV var=value ...] [LABELS ...] [RESOURCE_LOCK ...])
#   TIMEOUT: the limit of each case (120 s unless given); a whole executable
#   run as one test gets at least 900 s.
#   RESOURCE_LOCK: tests sharing a lock never run at the same time; they are
#   labelled "exclusive" too and scripts/test runs them after everything else.
#   Every case of an EACH_CASE executable carries the locks and labels.
#   Builds one GoogleTest executable and registers its cases with CTest.
#   QT: the executable's main creates a QApplication (offscreen unless the
#   test environment says otherwise).
#   EACH_CASE: every case runs in a process of its own (cases that need
#   something the process sets up once, such as its X server connection).
function(zv_add_gtest name)
  cmake_parse_arguments(ARG "QT;EACH_CASE" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE zv_test_main_qt)
  else()
    target_link_libraries(${name} PRIVATE zv_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  zv_test_build_settings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT})
  set(ARG_ENVIRONMENT ${ARG_ENV})
  if(ARG_RESOURCE_LOCK)
    # scripts/test runs these on their own after the parallel run.
    list(APPEND ARG_LABELS exclusive)
  endif()
  # Labels, locks and the environment are set apart from the other
  # properties: a list value among them would be flattened into more.
  set(lists "")
  foreach(property LABELS RESOURCE_LOCK ENVIRONMENT)
    if(ARG_${property})
      string(APPEND lists " ${property} \"${ARG_${property}}\"")
    endif()
  endforeach()
  if(ZV_TEST_EACH_CASE OR ARG_EACH_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_LIST ${name}_CASES
      PROPERTIES ${props})
    if(lists)
      # Read by CTest after the discovery, which lists the cases it found.
      set(lists_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_lists.cmake)
      file(WRITE ${lists_file} "if(${name}_CASES)\n  set_tests_properties(\${${name}_CASES} PROPERTIES${lists})\nendif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lists_file})
    endif()
  else()
    # One process runs all of the executable's cases; the limit covers them all.
    add_test(NAME ${name} COMMAND ${name})
    if(ARG_TIMEOUT LESS 900)
      list(TRANSFORM props REPLACE "^${ARG_TIMEOUT}$" "900" AT 1)
    endif()
    set_tests_properties(${name} PROPERTIES ${props})
    foreach(property LABELS RESOURCE_LOCK ENVIRONMENT)
      if(ARG_${property})
        set_tests_properties(${name} PROPERTIES ${property} "${ARG_${property}}")
      endif()
    endforeach()
  endif()
endfunction()

# Adds every immediate subfolder of the current source folder that has a
# CMakeLists.txt, in name order.
function(zv_add_all_subdirs)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT dirs)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# zv_link_if_present(<target> <scope> <candidate targets...>)
#   Links those candidates that exist in this build.
function(zv_link_if_present target scope)
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      target_link_libraries(${target} ${scope} ${dep})
    endif()
  endforeach()
endfunction()
