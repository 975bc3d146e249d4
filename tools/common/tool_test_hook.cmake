# Gives a test the path of the tool whose committed output it checks (as the
# compile definition DEFINE) and builds the tool first. Test targets are made
# after the tools, so the hook runs once the top-level directory is done.
# usage: moonlark_tool_for_test(TOOL_TARGET TEST_TARGET DEFINE)
function(moonlark_tool_for_test_now tool test define)
  if(TARGET ${test})
    target_compile_definitions(${test} PRIVATE ${define}="$<TARGET_FILE:${tool}>")
    add_dependencies(${test} ${tool})
  endif()
endfunction()

function(moonlark_tool_for_test tool test define)
  if(NOT CMAKE_SOURCE_DIR STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    # A deferred call's arguments are read when it runs, so the names are
    # written into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL moonlark_tool_for_test_now ${tool} ${test} ${define})")
  endif()
endfunction()
