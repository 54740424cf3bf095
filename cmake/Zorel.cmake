# Shared helpers for the per-folder CMakeLists files.
#
# zorel_library(NAME <target> [DIR <dir>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#   A static library made of every .cpp under DIR (default: the current folder),
#   excluding tests/ and tools/ sub-folders. Includes are rooted at the repository.
#
# zorel_tests(NAME <target> LABEL <label> [DIR <dir>] [DEPS <targets...>] [ENV <k=v...>] [NO_MAIN]
#             [PROPERTIES <ctest properties...>])
#   GoogleTest executables registered with ctest under the given label: one from
#   the .cpp files directly in DIR (default: ./tests), and one for each
#   sub-folder of it (named <target>_<sub-folder>). ZOREL_TEST_DATA_DIR points at
#   the data/ folder beside the sources. NO_MAIN: the tests bring their
#   own main() (for example one that creates a QCoreApplication). PROPERTIES:
#   extra ctest properties of every test (for example RESOURCE_LOCK x11 for
#   tests that share the test X server's clipboard and focus).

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

function(_zorel_test_exe name label dir srcs deps env no_main)
  set(extra_properties ${ARGN})
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${deps} GTest::gmock GTest::gtest)
  if(NOT no_main)
    if(NOT TARGET zorel_test_main)
      add_library(zorel_test_main STATIC ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
      target_link_libraries(zorel_test_main PRIVATE GTest::gtest)
    endif()
    target_link_libraries(${name} PRIVATE zorel_test_main)
  endif()
  target_compile_definitions(${name} PRIVATE ZOREL_TEST_DATA_DIR="${dir}/data")
  # Test discovery flattens a multi-valued ENVIRONMENT property down to its
  # first entry, so the variables every test needs go through `env` as the
  # launcher, which discovery and the runs both use.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;QT_QPA_PLATFORM=offscreen;XCTestConfigurationFilePath=zorel-tests;${env}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label} TIMEOUT 120 ${extra_properties})
endfunction()

function(zorel_tests)
  if(NOT ZOREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_MAIN" "NAME;LABEL;DIR" "DEPS;ENV;PROPERTIES" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  # .cpp files directly in tests/ form one executable...
  file(GLOB _top CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(_top)
    _zorel_test_exe(${T_NAME} ${T_LABEL} ${T_DIR} "${_top}" "${T_DEPS}" "${T_ENV}" ${T_NO_MAIN} ${T_PROPERTIES})
  endif()
  # ...and each sub-folder of tests/ (but data/) forms one more, so that areas
  # developed side by side do not break each other's test build.
  file(GLOB _subs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${T_DIR}/*)
  foreach(sub IN LISTS _subs)
    get_filename_component(_leaf ${sub} NAME)
    if(NOT IS_DIRECTORY ${sub} OR _leaf STREQUAL "data")
      continue()
    endif()
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${sub}/*.cpp)
    if(_srcs)
      _zorel_test_exe(${T_NAME}_${_leaf} ${T_LABEL} ${sub} "${_srcs}" "${T_DEPS}" "${T_ENV}" ${T_NO_MAIN} ${T_PROPERTIES})
    endif()
  endforeach()
endfunction()

# zorel_fuzz(NAME <target> SOURCE <file> [DEPS <targets...>] [CORPUS <dir>])
#   A fuzz target over cmake/FuzzDriver.h, run in CI for a few seconds as a
#   test under LABEL (default: the folder's name); CORPUS (default:
#   tests/data/fuzz/<target>) holds the inputs that once found a fault.
function(zorel_fuzz)
  cmake_parse_arguments(F "" "NAME;SOURCE;CORPUS;LABEL" "DEPS" ${ARGN})
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/fuzz/${F_NAME})
  endif()
  add_executable(${F_NAME} ${F_SOURCE})
  target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${F_NAME} PRIVATE ${F_DEPS})
  if(ZOREL_BUILD_TESTS)
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} --seconds 3 --corpus ${F_CORPUS})
    set_tests_properties(${F_NAME} PROPERTIES LABELS ${F_LABEL} TIMEOUT 120)
  endif()
endfunction()
