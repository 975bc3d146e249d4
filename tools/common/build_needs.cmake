# Configure-time checks for what the asset tools read while they run, so a
# machine that lacks something is told at once which Debian package to install
# instead of finding out from a failing test.

# Inside the project the program can still be built without the tools.
set(moonlark_tools_hint "")
if(NOT CMAKE_SOURCE_DIR STREQUAL CMAKE_CURRENT_SOURCE_DIR)
  set(moonlark_tools_hint "; or configure with -DMOONLARK_TESTS=OFF to build the program alone")
endif()

# FreeType, which draws the lettering and the setup screen's characters.
macro(moonlark_need_freetype)
  find_package(Freetype)
  if(NOT Freetype_FOUND)
    message(FATAL_ERROR "FreeType is missing: install the Debian package libfreetype-dev "
      "(bash scripts/test.sh installs all the tests need)${moonlark_tools_hint}.")
  endif()
endmacro()

# The DejaVu faces a tool draws with, from the directory the tools read by
# default. Arguments: pairs of FILE PACKAGE, the package being the one that
# holds the file.
set(MOONLARK_FONT_DIR /usr/share/fonts/truetype/dejavu)
function(moonlark_need_fonts)
  set(missing)
  set(packages)
  while(ARGN)
    list(POP_FRONT ARGN file package)
    if(NOT EXISTS ${MOONLARK_FONT_DIR}/${file})
      list(APPEND missing "${MOONLARK_FONT_DIR}/${file} (in ${package})")
      list(APPEND packages ${package})
    endif()
  endwhile()
  if(missing)
    list(REMOVE_DUPLICATES packages)
    list(JOIN missing "\n  " missing_text)
    list(JOIN packages " " packages_text)
    message(FATAL_ERROR "Fonts the asset tools draw with are missing:\n  ${missing_text}\n"
      "Install them with: apt-get install ${packages_text} (bash scripts/test.sh installs all the tests need)${moonlark_tools_hint}.")
  endif()
endfunction()
