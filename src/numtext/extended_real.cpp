#include "numtext/extended_real.h"
