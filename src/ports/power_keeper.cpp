// The power keeper's process: forked before the toolkit exists, it waits for the wizard's end.
#include "ports/power_keeper.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "ports/poe_device.h"

namespace {

// The keeper's side of the pipe, once its inherited descriptors are gone.
constexpr int kNotesFd = 3;
// Its name in the process list, within the kernel's 15 characters.
constexpr const char* kKeeperName = "velnor-keeper";
// A switch that refuses is asked again this often, within the second the keeper promises.
constexpr int kSwitchAttempts = 5;
constexpr long kRetryPauseNs = 150L * 1000 * 1000;
constexpr unsigned int kEveryPort = (1u << kPoePortCount) - 1;

// Constant-initialised: used before any initialiser of the program has run.
int notesFd = -1;
int startFailure = 0;
char lastNote = 0;

// The keeper must outlive whatever ends the wizard and its terminal: no terminal signal, no hang-up,
// no termination request, no lost pipe ends it; only SIGKILL can.
void ignoreSignalsFromOutside()
{
    for (const int number :
         {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU})
        std::signal(number, SIG_IGN);
}

// Keeps the pipe's read end as kNotesFd and nothing else of the wizard's: no terminal, output
// pipe, socket or lock is held open by the keeper after the wizard has gone.
void keepOnlyTheNotes(int notes)
{
    const int quiet = open("/dev/null", O_RDWR | O_NOCTTY);
    const int moved = fcntl(notes, F_DUPFD, kNotesFd);
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (quiet >= 0)
            dup2(quiet, standard);
        else
            close(standard);
    if (moved != kNotesFd)
        dup2(moved, kNotesFd);
    close_range(kNotesFd + 1, ~0u, 0);
}

void switchEveryPortOn()
{
    unsigned int left = kEveryPort;
    for (int attempt = 0; attempt < kSwitchAttempts && left != 0; ++attempt) {
        if (attempt > 0) {
            const timespec pause{0, kRetryPauseNs};
            nanosleep(&pause, nullptr);
        }
        left = switch_ports_on_untraced(left);
    }
}

[[noreturn]] void keep(int notes)
{
    // A session of its own: the terminal's Ctrl-C and hang-up reach the wizard's group, not this.
    setsid();
    ignoreSignalsFromOutside();
    keepOnlyTheNotes(notes);
    // Holds no mount point busy.
    if (chdir("/") != 0) {
        // Nothing depends on it.
    }
    prctl(PR_SET_NAME, kKeeperName, 0, 0, 0);

    KeeperDuties duties;
    char buffer[64];
    for (;;) {
        const ssize_t count = read(kNotesFd, buffer, sizeof buffer);
        if (count > 0)
            duties.heard(std::string_view(buffer, static_cast<std::size_t>(count)));
        else if (count < 0 && errno == EINTR)
            continue;
        else
            break;  // the wizard has gone: its end closed the only write end
    }
    if (duties.mustSwitchPortsOn())
        switchEveryPortOn();
    // Nothing of the wizard's (its exit handlers, its destructors) runs in this copy of it.
    _exit(0);
}

void sayEndingCleanly()
{
    tell_power_keeper(KeeperNote::EndingCleanly);
}

}  // namespace

void KeeperDuties::heard(std::string_view notes)
{
    for (const char note : notes) {
        switch (static_cast<KeeperNote>(note)) {
        case KeeperNote::PortsMayBeOff:
            portsMayBeOff_ = true;
            break;
        case KeeperNote::EveryPortOn:
            portsMayBeOff_ = false;
            break;
        case KeeperNote::EndingCleanly:
            endedCleanly_ = true;
            break;
        }
    }
}

bool KeeperDuties::mustSwitchPortsOn() const
{
    return portsMayBeOff_ || !endedCleanly_;
}

bool start_power_keeper()
{
    if (notesFd >= 0)
        return true;
    int ends[2];
    // Close-on-exec: a command the wizard starts must not hold the write end past the wizard.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        startFailure = errno;
        return false;
    }
    const pid_t keeper = fork();
    if (keeper < 0) {
        startFailure = errno;
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (keeper == 0) {
        close(ends[1]);
        keep(ends[0]);
    }
    close(ends[0]);
    // A keeper that stopped reading must not stop the wizard.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    notesFd = ends[1];
    // Registered before anything else of the program's: the last exit handler to run.
    std::atexit(&sayEndingCleanly);
    return true;
}

std::string power_keeper_failure()
{
    return startFailure == 0 ? std::string() : std::strerror(startFailure);
}

void tell_power_keeper(KeeperNote note)
{
    const char byte = static_cast<char>(note);
    if (notesFd < 0 || byte == lastNote)
        return;
    // SIGPIPE is ignored by the wizard: a keeper that was killed makes this fail, nothing more.
    if (write(notesFd, &byte, 1) == 1)
        lastNote = byte;
}
