# Build helpers shared by every module of the tree.

# Warnings and sanitizers for our own targets only; third-party code is not
# built here.
#
# g++ 12 warns -Wrestrict inside the std::string copies it inlines when it
# optimises (a text literal + a temporary std::string, for one): a false
# positive of that compiler version (GCC bug 105651). That one warning is off
# for g++ 12 in the optimised builds only, rather than each correct line
# rewritten; the unoptimised test build keeps the check.
function(tmx_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

if(TMX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The test build links several hundred executables against the same static
# libraries: lld, where installed, does it in a fraction of the time.
option(TMX_USE_LLD "Link with lld when it is installed" ON)
if(TMX_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" TMX_HAVE_LLD)
  if(TMX_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Adds each listed folder that has a CMakeLists.txt, in the given order.
function(tmx_add_modules)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# tmx_add_library(NAME SOURCES ... [LIBS ...]): one static library per module.
function(tmx_add_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  tmx_target_defaults(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# tmx_add_gtest(NAME SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [LOCK name])
# One GoogleTest executable linked with the shared test main; every test in it
# is registered with CTest under the given labels (unit by default).
function(tmx_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT;LOCK" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT ARG_LABELS OR ARG_LABELS STREQUAL "")
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  tmx_target_defaults(${name})
  target_link_libraries(${name} PRIVATE tmx_test_main ${ARG_LIBS})
  # CTest runs every test case in a process of its own, in parallel. Cases of
  # one executable that talk to a server share that file's tables, so they take
  # turns; different executables still run side by side, unless they name one
  # LOCK (a server whose schema changes conflict across connections).
  set(lock)
  set(server_labels ${ARG_LABELS})
  list(REMOVE_ITEM server_labels unit engine gui)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  elseif(server_labels)
    set(lock RESOURCE_LOCK ${name})
  endif()
  # Kept for the executable's other runs (tmx_add_locale_run), which take the same turns.
  set_property(TARGET ${name} PROPERTY TMX_TEST_LOCK ${lock})
  # Test discovery writes each item of an ENVIRONMENT list as a property word
  # of its own, so only the first variable would reach the tests: the
  # variables are given by running each test (and its discovery) under env.
  if(ARG_ENV)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env ${ARG_ENV})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ${lock})
endfunction()

# tmx_add_gtest_dir(PREFIX LIBS ... [LABELS ...] [LOCK name]): one test
# executable per *Test.cpp file of the current folder, named PREFIX_<file>, so
# that a module's test files build and fail independently.
function(tmx_add_gtest_dir prefix)
  cmake_parse_arguments(ARG "" "LOCK" "LIBS;LABELS;ENV" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(stem ${src} NAME_WE)
    tmx_add_gtest(${prefix}_${stem} SOURCES ${src} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS} ENV ${ARG_ENV}
                  LOCK ${ARG_LOCK})
  endforeach()
endfunction()

# tmx_add_locale_run(TARGET FILTER LABELS ...): the cases of a test executable
# that match FILTER run once more under the operators' locale (pt_BR.UTF-8,
# "," as its decimal separator), set as Qt sets the desktop's: numbers in
# text must not follow it. scripts/install-deps generates the locale.
function(tmx_add_locale_run target filter)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  add_test(NAME ${target}.pt_BR COMMAND ${target} --gtest_filter=${filter})
  # The run takes turns with the executable's own cases, and with whatever
  # else shares their lock (a server whose schema changes conflict).
  get_property(lock TARGET ${target} PROPERTY TMX_TEST_LOCK)
  if(NOT lock)
    set(lock RESOURCE_LOCK ${target})
  endif()
  set_tests_properties(${target}.pt_BR PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600 ${lock}
                       ENVIRONMENT TMX_TEST_LOCALE=pt_BR.UTF-8)
endfunction()

# tmx_add_module_library(NAME [LIBS ...]): a library made of every .cpp file
# of the current folder.
function(tmx_add_module_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tmx_add_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
endfunction()
