#include "converter/command_line_word.h"
