#include "converter/run_converter.h"
