// The floating-point environment the scenes rely on.
#include <cfenv>

#include "platform/platform.h"

void reset_fpu() {
  // Round to nearest with ties to even, all exceptions masked (the default
  // environment). On x86-64 long double is the x87's full extended precision.
  std::fesetenv(FE_DFL_ENV);
}
