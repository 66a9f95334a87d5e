# tonquill_install_corpus(<target> [DESTINATION <dir>])
#
# For a program that generates or suggests: installs Tonquill's corpus files (tonquill_RESOURCES_DIR)
# to DESTINATION (default share/tonquill/resources under the install prefix) and gives <target>
# the two folders to look in at run time:
#   TONQUILL_INSTALLED_RESOURCES_DIR  the installed copy, relative to the folder the program is
#                                     installed in (bin/), or absolute when DESTINATION is
#   TONQUILL_RESOURCES_DIR            the copy the build reads, for a program run from its build tree
# The program installs itself (install(TARGETS <target>), into bin/).
function(tonquill_install_corpus target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION" "")
  include(GNUInstallDirs)
  if(NOT arg_DESTINATION)
    set(arg_DESTINATION ${CMAKE_INSTALL_DATADIR}/tonquill/resources)
  endif()
  if(IS_ABSOLUTE "${arg_DESTINATION}")
    set(installed "${arg_DESTINATION}")
  else()
    file(RELATIVE_PATH installed "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${arg_DESTINATION}")
  endif()
  install(DIRECTORY "${tonquill_RESOURCES_DIR}/" DESTINATION "${arg_DESTINATION}" FILES_MATCHING PATTERN "*.bin")
  target_compile_definitions(${target} PRIVATE
    TONQUILL_INSTALLED_RESOURCES_DIR="${installed}"
    TONQUILL_RESOURCES_DIR="${tonquill_RESOURCES_DIR}")
endfunction()
