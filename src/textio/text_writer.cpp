#include "textio/text_writer.h"
