#include "numtext/read_number.h"
