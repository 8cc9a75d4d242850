#include "textio/text_reader.h"
