#include "textio/posix_platform.h"
