# Shared helpers for the per-folder CMakeLists files.
#
# zorel_library(NAME <target> [DIR <dir>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#   A static library made of every .cpp under DIR (default: the current folder),
#   excluding tests/ and tools/ sub-folders. Includes are rooted at the repository.
#
# zorel_tests(NAME <target> LABEL <label> [DIR <dir>] [DEPS <targets...>] [ENV <k=v...>] [NO_MAIN])
#   One GoogleTest executable from every .cpp under DIR/tests (default: ./tests),
#   registered with ctest under the given label. NO_MAIN: the tests bring their
#   own main() (for example one that creates a QCoreApplication).

function(zorel_library)
  cmake_parse_arguments(L "" "NAME;DIR" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  if(NOT L_DIR)
    set(L_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp ${L_DIR}/*.c)
  list(FILTER _srcs EXCLUDE REGEX "/tests/")
  list(FILTER _srcs EXCLUDE REGEX "/tools/")
  foreach(ex IN LISTS L_EXCLUDE)
    list(FILTER _srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(_srcs)
    add_library(${L_NAME} STATIC ${_srcs})
    target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${L_NAME} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  else()
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${L_NAME} INTERFACE ${L_DEPS})
  endif()
endfunction()

function(zorel_tests)
  if(NOT ZOREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_MAIN" "NAME;LABEL;DIR" "DEPS;ENV" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${T_NAME} ${_srcs})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest)
  if(NOT T_NO_MAIN)
    if(NOT TARGET zorel_test_main)
      add_library(zorel_test_main STATIC ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
      target_link_libraries(zorel_test_main PRIVATE GTest::gtest)
    endif()
    target_link_libraries(${T_NAME} PRIVATE zorel_test_main)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE ZOREL_TEST_DATA_DIR="${T_DIR}/data")
  set(_env "QT_QPA_PLATFORM=offscreen" "XCTestConfigurationFilePath=zorel-tests" ${T_ENV})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${_env}" TIMEOUT 120)
endfunction()
