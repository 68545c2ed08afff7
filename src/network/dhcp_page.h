// The network page: interface addresses, the DHCP server's settings, and their validation.
#pragma once

#include "network/NetworkConfig.h"

// Shows both interface addresses and pre-fills the pool entries with the camera network's prefix.
void init_networkConfig(NetworkConfig& config);

// Reads the DHCP server's configuration file into the page, then greys out the DHCP inputs.
void init_dhcp(NetworkConfig& config);

enum class DhcpApplied {
    Off,         // the switch is off: the file is left alone
    Written,     // the switch is on and the file holds the page's settings
    NotWritten,  // refused by the DHCP server or not writable: the old file stays
};

// With the switch on, rewrites the configuration file from the page, checked by the DHCP
// server itself when it is installed; the window draws during the check, the input held. When
// it is not written the pool's first error label says why in red (the server's own first error
// line when it refused the file, or that its check did not end in time). Never throws.
DhcpApplied apply_dhcp(NetworkConfig& config);

// The DHCP server is to serve the camera network: the switch, whose settings were applied when
// the page was left.
bool dhcp_switched_on();

void on_switch_dhcp_state_set();

// True when the page may be left; otherwise shows the first error beside its field. The pool
// must lie in the camera interface's subnet (its netmask as init_networkConfig found it).
bool validateDhcpSettings();
