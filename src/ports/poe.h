// Power of the recorder's sixteen PoE ports, through the switch driver's device.
#pragma once

#include "ports/poe_device.h"

// Sets every port to state (0: unpowered, 1: powered); a state above 1 does nothing. When the
// device cannot be opened, that is traced once and no port request is made. True when the
// device took every request.
bool throttle_switchports(int state);

// Sets one port to state, with the same traces and rules as every port: a port outside 0 to 15
// or a state above 1 does nothing (and is false). True when the device took the request.
bool switch_port(int port, int state);

// Every port off, then every port on again, through one opening of the device, so that each
// camera restarts; the same traces. True when the device took every request.
bool cycle_switchports();

// Some port may be unpowered: a request to switch it off reached the device, and no request to
// switch it on has been taken since.
bool ports_may_be_off();

// From now on the process's exit() switches every port on when one may still be off, so that
// no way of ending leaves cameras dark; registered once however often called.
void keep_ports_on_at_exit();
