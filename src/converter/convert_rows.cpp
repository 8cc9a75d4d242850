#include "converter/convert_rows.h"
