# Test tiers. Every test carries exactly one tier label, given by a rule on its
# name, so a test added later gets one without anyone remembering:
#   unit       the GoogleTest executables, tests/*_test.cpp
#   script     whole-program checks, tests/scripts/*.sh
#   sanitizer  the program rebuilt with ASan + UBSan, TSan or libFuzzer, or run under valgrind
#   browser    the page in a headless browser, and the emscripten build it runs
#   release    the .deb, the Windows zip and the web zip, as users get them
#   soak       endurance: memory held flat over many shows
# `ctest -L unit` runs one tier; `bash scripts/test.sh --quick` is the unit tier.
set(MOONLARK_TEST_TIERS unit script sanitizer browser release soak)

# Name pattern, tier; the first pattern that matches decides. Executables'
# names are matched as such (endurance_test), shell checks as script_NAME.
set(moonlark_tier_rules
  "endurance" soak
  "^script_(asan|tsan|valgrind|fuzz)(_|$)" sanitizer
  "^script_release_" release
  "^(script_)?web(_|$)" browser
  "^script_" script
  "_test$" unit)

function(moonlark_test_tier name out)
  list(LENGTH moonlark_tier_rules count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET moonlark_tier_rules ${i} pattern)
    if(name MATCHES "${pattern}")
      list(GET moonlark_tier_rules ${j} tier)
      set(${out} ${tier} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "test ${name} matches no tier rule (cmake/moonlark_test_tiers.cmake)")
endfunction()

# Tests that build the program once more (another compiler, sanitizer or
# target): ctest counts each as JOBS processors, and the build inside runs
# exactly that many compile jobs (MOONLARK_JOBS, read by scripts/lib/jobs.sh).
# COST is the seconds the test takes, roughly, on 15 cores: ctest starts the
# costliest first, so the long ones do not begin when everything else is done.
# They carry the extra label "build".
#   test                  jobs  cost
set(moonlark_test_resources
  script_release_windows  4     300
  web_page                6     200
  script_tsan_live        4     180
  script_asan_show        4     160
  script_release_deb      4     160
  script_fuzz             4     100
  script_web              2     120
  script_release_web      2     100)
# Long tests that build nothing: only started early.
set(moonlark_test_costs
  script_valgrind_show 95
  script_live_endurance 80
  endurance_test 60
  script_offline_exits 40
  script_live_exits 35)

# The seconds TEST takes as the tables above give them, 0 if not listed.
function(moonlark_test_cost name out)
  set(cost 0)
  list(FIND moonlark_test_resources ${name} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 2")
    list(GET moonlark_test_resources ${at} cost)
  endif()
  list(FIND moonlark_test_costs ${name} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET moonlark_test_costs ${at} cost)
  endif()
  set(${out} ${cost} PARENT_SCOPE)
endfunction()

# A shell check's tier label, cost and, when it builds, its jobs.
function(moonlark_set_tier test)
  moonlark_test_tier(${test} tier)
  moonlark_test_cost(${test} cost)
  set_tests_properties(${test} PROPERTIES LABELS ${tier} COST ${cost})
  list(FIND moonlark_test_resources ${test} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET moonlark_test_resources ${at} jobs)
    set_tests_properties(${test} PROPERTIES LABELS "${tier};build" PROCESSORS ${jobs}
      ENVIRONMENT MOONLARK_JOBS=${jobs})
  endif()
endfunction()
