# zv_add_gtest(<name> SOURCES ... [LIBS ...] [QT] [ENV var=value ...] [LABELS ...])
#   Builds one GoogleTest executable and registers its cases with CTest.
#   QT: the executable's main creates a QApplication (offscreen unless the
#   test environment says otherwise).
function(zv_add_gtest name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE zv_test_main_qt)
  else()
    target_link_libraries(${name} PRIVATE zv_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENV}" LABELS "${ARG_LABELS}" TIMEOUT 120)
endfunction()
