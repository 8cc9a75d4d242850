#include "textio/scripted_platform.h"
