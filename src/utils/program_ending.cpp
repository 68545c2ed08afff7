// The one flag that says the program has begun to end.
#include "utils/program_ending.h"

namespace {
bool ending = false;
}

void begin_program_ending()
{
    ending = true;
}

bool program_ending()
{
    return ending;
}
