#include "numtext/parse_number_token.h"
