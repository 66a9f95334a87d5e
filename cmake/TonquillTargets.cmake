# How Tonquill's own targets are declared: the subsystem libraries (with their tonquill:: alias and
# exported name), the links between layers, and the precompiled headers shared across targets.
include(GNUInstallDirs)

# Every library target to install and export, in the order declared.
set_property(GLOBAL PROPERTY TONQUILL_LIBRARIES)

# Declares the static library tonquill_<name> from the .cpp files of the calling folder (none: no
# target yet), reachable as tonquill::<name> both in a build tree and after installing. INCLUDE_ROOT
# is the folder the headers are included from ("tonquill/theory/chord.hpp" from src/).
function(tonquill_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "INCLUDE_ROOT" "")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT arg_INCLUDE_ROOT)
    set(arg_INCLUDE_ROOT ${PROJECT_SOURCE_DIR}/src)
  endif()
  set(target tonquill_${name})
  add_library(${target} STATIC ${sources})
  add_library(tonquill::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${arg_INCLUDE_ROOT}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set_property(GLOBAL APPEND PROPERTY TONQUILL_LIBRARIES ${target})
endfunction()

# Links a subsystem library to the lower layers it names that exist so far (a layer with no
# sources yet has no target).
function(tonquill_link_lower target)
  foreach(dependency ${ARGN})
    if(TARGET ${dependency})
      target_link_libraries(${target} PUBLIC ${dependency})
    endif()
  endforeach()
endfunction()

# Precompiled headers: parsing nlohmann/json and GoogleTest dominates most compiles, so each kind of
# target precompiles them once per build folder, in a small provider target of its own, and every
# target of that kind reuses the result. A kind is "library" (the JSON-using subsystems), "test",
# "bench" or "fuzz"; the targets of a kind share their compile options, which reuse needs. The
# provider is not one of the real targets, so that building one program never builds another.
set(TONQUILL_PCH_library <nlohmann/json.hpp> <string> <string_view> <vector> <optional> <algorithm>)
set(TONQUILL_PCH_test <gtest/gtest.h> <nlohmann/json.hpp> <string> <vector>)
set(TONQUILL_PCH_bench <benchmark/benchmark.h> <nlohmann/json.hpp> <string> <vector>)
set(TONQUILL_PCH_fuzz <nlohmann/json.hpp> <string> <string_view> <vector> <cstdint> <cstddef>)
set(TONQUILL_PCH_LINK_library nlohmann_json::nlohmann_json)
set(TONQUILL_PCH_LINK_test GTest::gtest nlohmann_json::nlohmann_json)
set(TONQUILL_PCH_LINK_bench benchmark::benchmark nlohmann_json::nlohmann_json)
set(TONQUILL_PCH_LINK_fuzz nlohmann_json::nlohmann_json)

function(tonquill_precompile target kind)
  if(NOT TONQUILL_PCH)
    return()
  endif()
  set(provider tonquill_pch_${kind})
  if(NOT TARGET ${provider})
    set(source ${PROJECT_BINARY_DIR}/pch/${kind}.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// Compiled only to produce the precompiled header.\n")
    endif()
    add_library(${provider} OBJECT ${source})
    target_link_libraries(${provider} PRIVATE ${TONQUILL_PCH_LINK_${kind}})
    if(NOT kind STREQUAL "library")
      target_compile_options(${provider} PRIVATE ${tonquill_check_flags})
    endif()
    target_precompile_headers(${provider} PRIVATE ${TONQUILL_PCH_${kind}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${provider})
endfunction()

# A test, benchmark or fuzz program: built with TONQUILL_CHECK_FLAGS and the kind's precompiled
# header.
function(tonquill_check_program target kind)
  target_compile_options(${target} PRIVATE ${tonquill_check_flags})
  tonquill_precompile(${target} ${kind})
endfunction()
