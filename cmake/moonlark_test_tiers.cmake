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

# Shell checks whose first step builds the program once more (another compiler,
# sanitizer or target) and that can take that step alone (--build-only): the
# build runs as a test of its own, build_NAME, a fixture the check requires,
# so ctest counts the build as its compile jobs and the check after it as one
# processor (or as many as moonlark_test_resources gives it). The web page's
# build serves the web zip's check as well.
#   check        jobs  checks that need its build
set(moonlark_build_fixtures
  tsan_live    6     script_tsan_live
  asan_show    5     script_asan_show
  web          6     script_web|script_web_firefox|script_release_web
  fuzz         4     script_fuzz
  release_windows 8  script_release_windows)

# Tests counted as more than one processor, because they build inside (the
# Debian package and the Windows program, which scripts/release.sh builds as
# part of their check; those carry the extra label "build") or run several
# processes at once (the fuzzers; the browser test's Chromium and its Node.js
# unit tests, which run side by side for a few seconds only and would
# otherwise keep the test waiting for free processors). ctest gives each MOONLARK_JOBS, the compile jobs its
# builds run (scripts/lib/jobs.sh).
#   test                  jobs  builds
set(moonlark_test_resources
  script_release_windows  2     yes
  script_release_deb      4     yes
  script_web              2     no
  script_web_firefox      2     no
  script_fuzz             3     no)

# The seconds a test takes, roughly, on 15 cores: ctest starts the costliest
# first, so the long ones do not begin when everything else is done.
set(moonlark_test_costs
  build_release_windows 300  script_release_windows 100
  build_tsan_live 250  script_tsan_live 150
  build_asan_show 250  script_asan_show 120
  build_web 240  script_web 100  script_web_firefox 100  script_release_web 30
  script_release_deb 200
  build_fuzz 150  script_fuzz 60
  script_valgrind_show 95
  script_live_endurance 80
  endurance_test 60
  script_offline_exits 40
  script_live_exits 35
  script_live_display_mode 30)

# The seconds TEST takes as moonlark_test_costs gives them, 0 if not listed.
function(moonlark_test_cost name out)
  set(cost 0)
  list(FIND moonlark_test_costs ${name} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET moonlark_test_costs ${at} cost)
  endif()
  set(${out} ${cost} PARENT_SCOPE)
endfunction()

# Checks that run with the machine to themselves. The display modes on
# Xorg's dummy driver: with no vertical blank there, the ticks' even count of
# refreshes is the present loop's own timing, which a machine loaded by the
# other tests upsets.
set(moonlark_serial_tests script_live_display_mode)

# A shell check's tier label, cost and, when it builds, its jobs.
function(moonlark_set_tier test)
  moonlark_test_tier(${test} tier)
  moonlark_test_cost(${test} cost)
  set_tests_properties(${test} PROPERTIES LABELS ${tier} COST ${cost})
  if(test IN_LIST moonlark_serial_tests)
    set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
  endif()
  list(FIND moonlark_test_resources ${test} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET moonlark_test_resources ${at} jobs)
    math(EXPR at "${at} + 1")
    list(GET moonlark_test_resources ${at} builds)
    set_tests_properties(${test} PROPERTIES PROCESSORS ${jobs} ENVIRONMENT MOONLARK_JOBS=${jobs})
    if(builds)
      set_tests_properties(${test} PROPERTIES LABELS "${tier};build")
    endif()
  endif()
endfunction()

# The build_NAME tests of moonlark_build_fixtures: each runs
# tests/scripts/NAME.sh --build-only, labelled with its check's tier and
# "build".
function(moonlark_build_fixtures)
  list(LENGTH moonlark_build_fixtures count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET moonlark_build_fixtures ${i} name)
    list(GET moonlark_build_fixtures ${j} jobs)
    list(GET moonlark_build_fixtures ${k} checks)
    add_test(NAME build_${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/${name}.sh --build-only
      $<TARGET_FILE:moonlark> ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    moonlark_test_tier(script_${name} tier)
    moonlark_test_cost(build_${name} cost)
    set_tests_properties(build_${name} PROPERTIES TIMEOUT 1200 FIXTURES_SETUP build_${name}
      LABELS "${tier};build" PROCESSORS ${jobs} ENVIRONMENT MOONLARK_JOBS=${jobs} COST ${cost})
    string(REPLACE "|" ";" checks "${checks}")
    set_tests_properties(${checks} PROPERTIES FIXTURES_REQUIRED build_${name})
  endforeach()
endfunction()
