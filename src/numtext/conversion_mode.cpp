#include "numtext/conversion_mode.h"
