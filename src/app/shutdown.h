// The ways the program ends besides the quit dialog: a signal, the display's loss, exit().
// None of them leaves a PoE port off.
#pragma once

// The exit status when some PoE port may still be off as the wizard ends: the switch refused to
// switch it on again, or its device could not be opened.
inline constexpr int kExitPortsMayBeOff = 3;

// The last word on the ports at main's end: every port on, asked twice should the switch refuse.
// The exit status: 0, or kExitPortsMayBeOff when a port may still be off.
int switch_ports_on_at_end();

// SIGTERM, SIGINT and SIGHUP end the program as the quit dialog's Yes does, through main's own
// end: they are taken in the main loop, not in a signal handler.
void end_on_signals();

// Ends the program from inside any wait: every PoE port on at once, the waits cancelled, every
// window hidden (which ends each dialog's run) and the application told to quit.
void end_program();

// Once the display's connection is lost the toolkit ends the process at once, running no exit
// handler: every PoE port is switched on before it does (ending with kExitPortsMayBeOff itself
// when a port may still be off).
void switch_ports_on_at_display_loss();
