// Whether the program has begun to end: what is still unwinding must start nothing new.
#pragma once

// Set once, by the shutdown, never cleared.
void begin_program_ending();

// True once the program is ending.
bool program_ending();
