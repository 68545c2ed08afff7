// The ways the program ends besides the quit dialog: a signal, the display's loss, exit().
// None of them leaves a PoE port off.
#pragma once

// SIGTERM, SIGINT and SIGHUP end the program as the quit dialog's Yes does, through main's own
// end: they are taken in the main loop, not in a signal handler.
void end_on_signals();

// Ends the program from inside any wait: every PoE port on at once, the waits cancelled, every
// window hidden (which ends each dialog's run) and the application told to quit.
void end_program();

// Once the display's connection is lost the toolkit ends the process at once, running no exit
// handler: every PoE port is switched on before it does.
void switch_ports_on_at_display_loss();
