# qv_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable, each of its tests registered with CTest on its own.
include(GoogleTest)
function(qv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 ENVIRONMENT "QV_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endfunction()

# qv_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(qv_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
endfunction()
