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
# solver, one in progression voicing and the standard library's. The vector room tests for the
# processor and includes its header, and its compiler header spells the extensions.
set(fixture
  "tonquill/voicing/style.hpp" ""
  "tonquill/voicing/progression/voicing.hpp" ""
  "tonquill/voicing/solver/README.md" ""
  "tonquill/voicing/solver/vector/README.md" ""
  "tonquill/voicing/solver/vector/compiler.hpp" "#define INLINE [[gnu::always_inline]] __attribute__((noinline))\n#define UNROLL _Pragma(\"GCC unroll 4\")\n#pragma GCC diagnostic push\n#define AVX2 __builtin_cpu_supports(\"avx2\")"
  "tonquill/voicing/solver/vector/lanes.hpp" "#include <cstdint>\n#include \"compiler.hpp\""
  "tonquill/voicing/solver/vector/any_lane.hpp" "#include \"lanes.hpp\"\n#if defined(__SSE2__) && defined(__x86_64__)\n#include <emmintrin.h>\n#elif defined(__ARM_NEON) || defined(__aarch64__)\n#include <arm_neon.h>\n#endif"
  "tonquill/voicing/solver/base/cache.hpp" "#include \"tonquill/voicing/solver/vector/lanes.hpp\"\n#include \"tonquill/voicing/style.hpp\""
  "tonquill/voicing/solver/base/cache.cpp" "#include \"cache.hpp\"\n  #  pragma   once // not a fault, though out of place"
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

# Only the vector room knows the processor: its headers and its tests, each spelling, anywhere else.
fault("score/scoring.cpp: includes a processor's header (<immintrin.h>) outside vector/"
  score/scoring.cpp [[#include <immintrin.h>]])
fault("base/cache.cpp: includes a processor's header (\"arm_neon.h\") outside vector/"
  base/cache.cpp [[#include "arm_neon.h"]])
fault("search/lazy_search.cpp: includes a processor's header (<arm_sve.h>) outside vector/"
  search/lazy_search.cpp [[#include <arm_sve.h>]])
fault("enumerate/candidates.hpp: includes a processor's header (<cpuid.h>) outside vector/"
  enumerate/candidates.hpp [[#include <cpuid.h>]])
fault("score/alignment.cpp: tests for a processor (__builtin_cpu_supports) outside vector/"
  score/alignment.cpp [[#define WIDE __builtin_cpu_supports("avx2")]])
foreach(test __SSE2__ __SSE4_1__ __AVX2__ __AVX512F__ __ARM_NEON __aarch64__ __x86_64__)
  fault("base/options.hpp: tests for a processor (${test}) outside vector/"
    base/options.hpp "#if defined(${test})\n#endif")
endforeach()

# Only vector/compiler.hpp spells a compiler extension, the vector room's other files included.
fault("score/roughness.cpp: a compiler extension (#pragma GCC unroll 16) outside vector/compiler.hpp"
  score/roughness.cpp [[#pragma GCC unroll 16]])
fault("vector/lanes.hpp: a compiler extension (#pragma GCC unroll 8) outside vector/compiler.hpp"
  vector/lanes.hpp "  #pragma GCC unroll 8")
fault("search/step_scan.hpp: a compiler extension (#pragma GCC diagnostic push) outside vector/compiler.hpp"
  search/step_scan.hpp "#\\\n  pragma GCC diagnostic push")
fault("score/scoring.cpp: a compiler extension (_Pragma) outside vector/compiler.hpp"
  score/scoring.cpp [[#define UNROLL _Pragma("GCC unroll 4")]])
fault("base/cache.hpp: a compiler extension (__attribute__) outside vector/compiler.hpp"
  base/cache.hpp [[#define HOT __attribute__((noinline))]])
fault("score/alignment.hpp: a compiler extension (a gnu:: attribute) outside vector/compiler.hpp"
  score/alignment.hpp [=[#define HOT [[gnu::always_inline]]]=])
fault("vector/lanes.hpp: a compiler extension (a clang:: attribute) outside vector/compiler.hpp"
  vector/lanes.hpp [=[#define COLD [[ clang::noinline ]]]=])
foreach(spelling __builtin_expect __restrict __int128)
  fault("enumerate/candidates.hpp: a compiler extension (${spelling}) outside vector/compiler.hpp"
    enumerate/candidates.hpp "#define WORD ${spelling}")
endforeach()

# Only sources of the two suffixes and READMEs; sources of any other suffix are still read.
fault("score/notes.txt: neither a .hpp, a .cpp nor a README.md"
  score/notes.txt "")
fault("score/scoring.inl: room score includes \"../search/step_scan.hpp\""
  score/scoring.inl [[#include "../search/step_scan.hpp"]])
fault("base/cache.h: includes a processor's header (<immintrin.h>) outside vector/"
  base/cache.h [[#include <immintrin.h>]])
fault("base/cache.h: neither a .hpp, a .cpp nor a README.md"
  base/cache.h "")

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
  foreach(failure IN LISTS failures)
    message(NOTICE "${failure}")
  endforeach()
  list(LENGTH failures count)
  message(FATAL_ERROR "the room check missed ${count} of the planted faults above")
endif()
message(STATUS "the room check holds the fault-free fixture and fails on each planted fault")
