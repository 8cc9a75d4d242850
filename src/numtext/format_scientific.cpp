#include "numtext/format_scientific.h"
