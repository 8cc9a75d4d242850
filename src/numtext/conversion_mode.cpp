// ConversionMode is defined inline in its header; this unit checks that the
// header stands on its own.
#include "numtext/conversion_mode.h"
