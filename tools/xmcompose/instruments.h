// The instrument recipes the score can name. Each builds one synthesised
// sample with its envelope; volume and panning may be changed by the score.
#pragma once

#include <string>
#include <vector>

#include "xm_module.h"

namespace xmc {

// Throws std::runtime_error for a name that is not a recipe.
XmInstrument make_instrument(const std::string& recipe);
std::vector<std::string> instrument_recipes();

}  // namespace xmc
