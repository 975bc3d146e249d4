// The text-mode code page: which Unicode character each of the 256 cells shows.
#pragma once

#include <cstdint>

// Code page 437, the PC's own; 0 and 255 are blank.
char32_t code_page_437(uint8_t code);
