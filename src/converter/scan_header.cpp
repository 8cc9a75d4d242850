#include "converter/scan_header.h"
