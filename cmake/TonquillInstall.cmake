# Install and export rules: the subsystem libraries as tonquill::<subsystem>, their headers under
# include/tonquill/<subsystem> (included as "tonquill/theory/chord.hpp",
# "tonquill/platform/host_services.hpp"), the corpus files under share/tonquill/resources, the
# licences, and the package files find_package(tonquill) reads.
include(CMakePackageConfigHelpers)

get_property(tonquill_libraries GLOBAL PROPERTY TONQUILL_LIBRARIES)
set(tonquill_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tonquill)

install(TARGETS ${tonquill_libraries} EXPORT tonquillTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers sit beside their sources, at any depth; every header of a subsystem folder goes, since the
# public ones (docs/cpp.md) include many others, except by kind: "_detail" ones (private
# declarations) and "_inline" ones (inline bodies compiled where they are called), which only the
# library's own sources and tests include. The solver's processor room `vector/` goes too: the
# scorer's and the search's headers name its kernel forms and compiler spellings. The test
# voicing.solver_rooms fails when an installed solver header includes one left out. A `namespace detail` inside an installed header is internal.
foreach(library ${tonquill_libraries})
  string(REPLACE "tonquill_" "" subsystem ${library})
  if(subsystem STREQUAL "hostkit")
    set(folder ${PROJECT_SOURCE_DIR}/platform/tonquill/platform)
  else()
    set(folder ${PROJECT_SOURCE_DIR}/src/tonquill/${subsystem})
  endif()
  install(DIRECTORY ${folder} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tonquill
    FILES_MATCHING PATTERN "*.hpp" PATTERN "*_detail.hpp" EXCLUDE PATTERN "*_inline.hpp" EXCLUDE)
endforeach()

# Every corpus file, whatever its name (the generation library reads them at run time).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tonquill/resources
  FILES_MATCHING PATTERN "*.bin")
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tonquill)
install(FILES ${PROJECT_SOURCE_DIR}/data/corpus/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tonquill
  RENAME corpus-sources-and-licences.md)

install(EXPORT tonquillTargets NAMESPACE tonquill:: DESTINATION ${tonquill_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tonquillConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tonquillConfig.cmake
  INSTALL_DESTINATION ${tonquill_cmake_dir}
  PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tonquillConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tonquillConfig.cmake ${PROJECT_BINARY_DIR}/tonquillConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/TonquillCorpus.cmake
  DESTINATION ${tonquill_cmake_dir})
