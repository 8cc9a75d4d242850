#include "textio/text_file.h"
