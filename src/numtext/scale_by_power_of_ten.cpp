#include "numtext/scale_by_power_of_ten.h"
