// The power keeper: a process that outlives the wizard and switches every PoE port on after it.
// It acts when the wizard's process ends, whatever ends it (SIGKILL, a crash and an abort
// included).
#pragma once

#include <string>
#include <string_view>

// What the wizard tells its keeper, one byte each, in the order things happen. The keeper's
// duties are kept in what these notes ask of it, so that another duty would be another note.
enum class KeeperNote : char {
    PortsMayBeOff = 'o',  // an off request is about to reach the switch
    EveryPortOn = 'n',    // the switch has taken every port's on request since
    EndingCleanly = 'e',  // the wizard ends through its own exit, having done its part
};

// What the keeper has heard so far, and what it must do once the wizard has gone.
class KeeperDuties {
public:
    // Notes as they came; a byte that is no note is ignored.
    void heard(std::string_view notes);
    // When the wizard has gone: every port on unless the wizard said every port was on and then
    // ended cleanly (an end that did not say so may have come at any moment).
    bool mustSwitchPortsOn() const;

private:
    bool portsMayBeOff_ = false;
    bool endedCleanly_ = false;
};

// Forks the keeper: called once, before any toolkit state exists. The wizard holds the only
// write end of the pipe the keeper listens on (close-on-exec, so no command the wizard starts
// holds it); its end, however it comes, is the end of the pipe. False when no keeper could be
// started: then only the wizard's own shutdown switches the ports on.
bool start_power_keeper();

// The system's reason when start_power_keeper() failed, for the trace once there is one.
std::string power_keeper_failure();

// Tells the keeper; nothing when there is none. Never blocks and never raises a signal.
void tell_power_keeper(KeeperNote note);
