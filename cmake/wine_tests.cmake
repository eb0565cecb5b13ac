# Every test's time limit is multiplied by this factor: the emulated 32-bit machine runs many times slower.
set(ZORVO_TEST_TIMEOUT_SCALE 1 CACHE STRING "Factor on every test's time limit")

# zorvo_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest program, run by CTest
# natively or, in the cross tree, under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
function(zorvo_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    ZORVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZORVO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${ZORVO_TEST_TIMEOUT_SCALE}")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "unit;${T_LABELS}")
endfunction()

# zorvo_add_server_fixture(NAME fixture SCRIPT script DIR dir LABEL label [ARGS ...]): the CTest
# fixture <fixture> whose tests <fixture>_start and <fixture>_stop run "bash script start|stop dir"
# around the tests that require it.
function(zorvo_add_server_fixture)
  cmake_parse_arguments(F "" "NAME;SCRIPT;DIR;LABEL" "ARGS" ${ARGN})
  add_test(NAME ${F_NAME}_start COMMAND bash ${F_SCRIPT} start ${F_DIR} ${F_ARGS})
  add_test(NAME ${F_NAME}_stop COMMAND bash ${F_SCRIPT} stop ${F_DIR})
  set_tests_properties(${F_NAME}_start PROPERTIES FIXTURES_SETUP ${F_NAME} LABELS ${F_LABEL})
  set_tests_properties(${F_NAME}_stop PROPERTIES FIXTURES_CLEANUP ${F_NAME} LABELS ${F_LABEL})
endfunction()
