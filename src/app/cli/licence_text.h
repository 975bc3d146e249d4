// The licence in one sentence, as --version and --help print it; LICENSE at
// the root of the source holds both texts in full.
#pragma once

#include <string>

std::string licence_text();
