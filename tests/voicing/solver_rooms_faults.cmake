# The room check itself (cmake -DCHECK=<solver_rooms.cmake> -DWORK_DIR=<scratch folder> -P): a small
# solver in every room, which must pass, then each fault planted into a fresh copy of it, alone,
# which must fail the check with its own message. The real solver's run is the test beside this one.
cmake_minimum_required(VERSION 3.20)

if(NOT CHECK OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECK must name solver_rooms.cmake and WORK_DIR a scratch folder")
endif()
set(root "${WORK_DIR}/src")
set(solver "${root}/tonquill/voicing/solver")

# One unit or more per room, each reaching down with another spelling; plus a header beside the
# solver, one in progression voicing and the standard library's.
set(fixture
  "tonquill/voicing/style.hpp" ""
  "tonquill/voicing/progression/voicing.hpp" ""
  "tonquill/voicing/solver/vector/lanes.hpp" "#include <cstdint>"
  "tonquill/voicing/solver/base/cache.hpp" "#include \"tonquill/voicing/solver/vector/lanes.hpp\"\n#include \"tonquill/voicing/style.hpp\""
  "tonquill/voicing/solver/base/cache.cpp" "#include \"cache.hpp\""
  "tonquill/voicing/solver/base/options.hpp" "#include \"./cache.hpp\""
  "tonquill/voicing/solver/base/cache_detail.hpp" ""
  "tonquill/voicing/solver/score/alignment.hpp" "#include <tonquill/voicing/solver/base/cache.hpp>"
  "tonquill/voicing/solver/score/alignment.cpp" "#include \"alignment.hpp\""
  "tonquill/voicing/solver/score/scoring.hpp" "#include \"../base/options.hpp\"\n#include \"alignment.hpp\""
  "tonquill/voicing/solver/score/scoring_inline.hpp" "#include \"scoring.hpp\""
  "tonquill/voicing/solver/score/scoring_detail.hpp" ""
  "tonquill/voicing/solver/score/scoring.cpp" "#include \"scoring_inline.hpp\"\n#include \"scoring_detail.hpp\""
  "tonquill/voicing/solver/enumerate/candidates.hpp" "#include \"tonquill/voicing/solver/score/scoring.hpp\""
  "tonquill/voicing/solver/search/step_scan.hpp" "#  include  \"../enumerate/candidates.hpp\" // to the room below"
  "tonquill/voicing/solver/search/step_scan_inline.hpp" "#include \"step_scan.hpp\""
  "tonquill/voicing/solver/search/lazy_search.hpp" "#include \"step_scan.hpp\"\n#include <vector>"
  "tonquill/voicing/solver/search/lazy_search.cpp" "#include \"lazy_search.hpp\"\n#include \"step_scan_inline.hpp\"")

function(make_fixture)
  file(REMOVE_RECURSE "${WORK_DIR}")
  set(pairs "${fixture}")
  while(pairs)
    list(POP_FRONT pairs path text)
    file(WRITE "${root}/${path}" "#pragma once\n${text}\n")
  endwhile()
endfunction()

function(run_check out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOLVER_DIR=${solver} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REPLACE ";" "," output "${output}")  # one list item per failure below
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_text} "${output}" PARENT_SCOPE)
endfunction()

set(failures "")

make_fixture()
run_check(result output)
if(NOT result EQUAL 0)
  list(APPEND failures "the fault-free fixture fails the check:\n${output}")
endif()

# fault(<message the check must give> <solver file> <text> [<solver file> <text>]...): the text is
# added to the end of the file, which is made if missing.
function(fault expected)
  make_fixture()
  set(pairs "${ARGN}")
  while(pairs)
    list(POP_FRONT pairs path text)
    file(APPEND "${solver}/${path}" "${text}\n")
  endwhile()
  run_check(result output)
  string(FIND "${output}" "${expected}" at)
  if(result EQUAL 0 OR at EQUAL -1)
    string(REPLACE ";" " | " planted "${ARGN}")
    list(APPEND failures "planted ${planted}\n  expected a failure saying: ${expected}\n  the check said: ${output}")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

# Each rule, in the spelling the solver uses.
fault("stray.hpp: not in a room"
  stray.hpp "")
fault("util/stray.cpp: not in a room"
  util/stray.cpp "")
fault("score/scoring.cpp: room score includes \"tonquill/voicing/solver/search/step_scan.hpp\""
  score/scoring.cpp [[#include "tonquill/voicing/solver/search/step_scan.hpp"]])
fault("search/lazy_search.cpp: includes \"tonquill/voicing/solver/stray.hpp\" (stray.hpp), which is in no room"
  stray.hpp "" search/lazy_search.cpp [[#include "tonquill/voicing/solver/stray.hpp"]])
fault("base/cache.cpp: includes progression voicing"
  base/cache.cpp [[#include "tonquill/voicing/progression/voicing.hpp"]])
fault("base/options.hpp: installed, but includes \"tonquill/voicing/solver/base/cache_detail.hpp\""
  base/options.hpp [[#include "tonquill/voicing/solver/base/cache_detail.hpp"]])
fault("search/lazy_search.hpp: installed, but includes \"tonquill/voicing/solver/search/step_scan_inline.hpp\""
  search/lazy_search.hpp [[#include "tonquill/voicing/solver/search/step_scan_inline.hpp"]])
fault("base/cache: in or above an include cycle, through base/options"
  base/cache.cpp [[#include "tonquill/voicing/solver/base/options.hpp"]])
# A unit's `_inline` part counts as the unit: alignment -> scoring (through its body) -> alignment.
fault("score/alignment: in or above an include cycle, through score/scoring"
  score/alignment.cpp [[#include "tonquill/voicing/solver/score/scoring_inline.hpp"]])
fault("search/lazy_search.cpp: includes \"tonquill/voicing/solver/search/no_such.hpp\", which names no file"
  search/lazy_search.cpp [[#include "tonquill/voicing/solver/search/no_such.hpp"]])

# The same rules in every other spelling the compiler accepts.
fault("score/scoring.cpp: room score includes \"../search/step_scan.hpp\""
  score/scoring.cpp [[#include "../search/step_scan.hpp"]])
fault("score/scoring.cpp: room score includes <tonquill/voicing/solver/search/step_scan.hpp>"
  score/scoring.cpp [[#include <tonquill/voicing/solver/search/step_scan.hpp>]])
fault("enumerate/candidates.hpp: room enumerate includes \"./../../solver/search/./step_scan.hpp\""
  enumerate/candidates.hpp [[ #  include "./../../solver/search/./step_scan.hpp"]])
fault("score/scoring.cpp: room score includes \"../search/step_scan.hpp\""
  score/scoring.cpp "#include \\\n  \"../search/step_scan.hpp\"")
fault("base/cache.cpp: includes progression voicing (\"../../progression/voicing.hpp\")"
  base/cache.cpp [[#include "../../progression/voicing.hpp"]])
fault("base/cache.cpp: includes progression voicing (<tonquill/voicing/progression/voicing.hpp>)"
  base/cache.cpp [[#include <tonquill/voicing/progression/voicing.hpp>]])
fault("score/scoring.hpp: installed, but includes \"scoring_detail.hpp\""
  score/scoring.hpp [[#include "scoring_detail.hpp"]])
fault("base/cache: in or above an include cycle, through base/options"
  base/cache.hpp [[#include "options.hpp"]])
fault("search/lazy_search.cpp: includes \"../search/no_such.hpp\", which names no file"
  search/lazy_search.cpp [[#include "../search/no_such.hpp"]])
fault("search/lazy_search.cpp: includes <tonquill/voicing/solver/search/no_such.hpp>, which names no file"
  search/lazy_search.cpp [[#include <tonquill/voicing/solver/search/no_such.hpp>]])
# Quoted, the compiler looks in the solver first: a header from outside the tree is spelled <>.
fault("search/lazy_search.cpp: includes \"nlohmann/json.hpp\", which names no file"
  search/lazy_search.cpp [[#include "nlohmann/json.hpp"]])
fault("search/lazy_search.cpp: an include the check cannot read: #include SOLVER_HEADER"
  search/lazy_search.cpp [[#include SOLVER_HEADER]])

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
  foreach(failure IN LISTS failures)
    message(NOTICE "${failure}")
  endforeach()
  list(LENGTH failures count)
  message(FATAL_ERROR "the room check missed ${count} of the planted faults above")
endif()
message(STATUS "the room check holds the fault-free fixture and fails on each planted fault")
