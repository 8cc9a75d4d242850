#include "converter/find_text.h"
