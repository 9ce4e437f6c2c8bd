# SPDX-License-Identifier: GPL-2.0-or-later
# zarn_module(NAME [DEPS a b ...] [PRIVATE c d ...] [EXCLUDE file.cpp ...] [LIBS ...] [EXTRA generated.cpp ...])
# Builds the library zarn_NAME from every .cpp file in the calling folder.
# Public headers are included as "NAME/file.h" from the source root. DEPS
# are the modules its headers include, PRIVATE those only its sources use;
# LIBS (outside libraries) are used by its sources only.
function(zarn_module name)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE;EXCLUDE;LIBS;EXTRA" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS M_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(sources OR M_EXTRA)
    add_library(zarn_${name} STATIC ${sources} ${M_EXTRA})
    set(scope PUBLIC)
  else()
    add_library(zarn_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(zarn_${name} ${scope} ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(zarn_${name} ${scope} zarn_${dep})
  endforeach()
  # A library without sources has nothing of its own to link privately.
  if(scope STREQUAL "PUBLIC")
    set(private PRIVATE)
  else()
    set(private INTERFACE)
  endif()
  foreach(dep IN LISTS M_PRIVATE)
    target_link_libraries(zarn_${name} ${private} zarn_${dep})
  endforeach()
  if(M_LIBS)
    target_link_libraries(zarn_${name} ${private} ${M_LIBS})
  endif()
endfunction()

# Builds the executable TARGET from the .cpp files of the calling folder,
# linked with the modules DEPS (names without zarn_) and the libraries LIBS.
# Sets FOUND in the caller to whether the folder had any sources.
function(zarn_folder_executable target found)
  cmake_parse_arguments(E "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(${found} FALSE PARENT_SCOPE)
    return()
  endif()
  add_executable(${target} ${sources})
  foreach(dep IN LISTS E_DEPS)
    target_link_libraries(${target} PRIVATE zarn_${dep})
  endforeach()
  target_link_libraries(${target} PRIVATE ${E_LIBS})
  target_compile_definitions(${target} PRIVATE ZARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(${found} TRUE PARENT_SCOPE)
endfunction()

# zarn_tests(NAME DEPS ...): one GoogleTest executable test_NAME from the
# .cpp files of the calling folder (tests/NAME/).
function(zarn_tests name)
  cmake_parse_arguments(T "" "" "DEPS;LIBS" ${ARGN})
  zarn_folder_executable(test_${name} found DEPS ${T_DEPS} LIBS GTest::gtest_main GTest::gmock ${T_LIBS})
  if(NOT found)
    return()
  endif()
  target_compile_definitions(test_${name} PRIVATE ZARN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ZARN_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# zarn_bench(NAME DEPS ...): one Google Benchmark executable bench_NAME from
# the .cpp files of the calling folder (bench/NAME/).
function(zarn_bench name)
  cmake_parse_arguments(B "" "" "DEPS;LIBS" ${ARGN})
  zarn_folder_executable(bench_${name} found DEPS ${B_DEPS} LIBS benchmark::benchmark ${B_LIBS})
endfunction()

# zarn_program(TARGET): marks the executable TARGET as one of the programs
# users run; the tests check that each of them answers --version.
function(zarn_program target)
  set_property(GLOBAL APPEND PROPERTY ZARN_PROGRAMS ${target})
endfunction()

# Adds every subfolder of the calling folder that has a CMakeLists.txt.
function(zarn_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# zarn_embed(OUT_VAR NAMESPACE ns FILES name=path ...): generates one .cpp per
# file holding its bytes as `ns::name[]` and `ns::name_size`; appends the
# generated sources to OUT_VAR.
function(zarn_embed out_var)
  cmake_parse_arguments(E "" "NAMESPACE" "FILES" ${ARGN})
  set(generated)
  foreach(pair IN LISTS E_FILES)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 symbol)
    list(GET parts 1 path)
    set(input ${CMAKE_CURRENT_SOURCE_DIR}/${path})
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
              -DSYMBOL=${symbol} -DNAMESPACE=${E_NAMESPACE}
              -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
      COMMENT "Embedding ${path}")
    list(APPEND generated ${output})
  endforeach()
  set(${out_var} ${${out_var}} ${generated} PARENT_SCOPE)
endfunction()

# zarn_install_program(TARGET): installs the program into bin/. A stripped
# installation (cmake --install --strip, and the Debian package) also drops
# the compiler's version notes, which strip keeps.
function(zarn_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(installed "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()
