/*
 * Gives the one licence paragraph that the version text and the main help both include.
 */
#include "app/cli/licence_text.h"

std::string licence_text() {
  return "Copyright the Moonlark authors. The code and tools are under the MIT licence; the picture, "
         "lettering, plates and music they generate are under CC BY 4.0 (credit: the Moonlark authors). "
         "See LICENSE.";
}
