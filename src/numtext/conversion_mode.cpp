// ConversionMode is defined inline in its header; this unit checks that the
// header stands on its own.
#include "conversion_mode.h"
