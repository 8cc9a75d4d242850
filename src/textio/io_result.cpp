#include "textio/io_result.h"
