// Ending the wizard on a signal or the display's loss, every PoE port switched on first.
#include "app/shutdown.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "app/process_objects.h"
#include "app/scan_progress.h"
#include "app/widgets.h"
#include "discovery/camera_list.h"
#include "ports/find_ports_run.h"
#include "ports/poe.h"
#include "ports/power_keeper.h"
#include "utils/program_ending.h"
#include "utils/spawned_command.h"
#include "waits/camera_work.h"

// After every gtkmm header: the X library's macros would break them.
#include <gdk/gdkx.h>

namespace {

XIOErrorHandler toolkitDisplayLoss = nullptr;

gboolean on_end_signal(gpointer number)
{
    end_program();
    std::cout << "Exiting on signal " << GPOINTER_TO_INT(number) << "..." << std::endl;
    // A second signal while the waits unwind finds nothing more to do, and must not kill.
    return G_SOURCE_CONTINUE;
}

// Called by the X library on the connection's loss, outside any signal handler; the toolkit's
// own handler that follows never returns.
int on_display_lost(Display* display)
{
    begin_program_ending();
    if (!throttle_switchports(1) && ports_may_be_off()) {
        std::cout << "display lost: a PoE port may still be off" << std::endl;
        std::_Exit(kExitPortsMayBeOff);
    }
    // The toolkit's end that follows runs no exit handler: the keeper hears here that this end
    // is one the wizard saw through, every port on.
    tell_power_keeper(KeeperNote::EndingCleanly);
    std::cout << "display lost: every PoE port on" << std::endl;
    if (toolkitDisplayLoss != nullptr)
        return toolkitDisplayLoss(display);
    std::_Exit(1);
}

}  // namespace

int switch_ports_on_at_end()
{
    // A switch that refused is asked once more; without its device no port was ever switched off.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (throttle_switchports(1) || !ports_may_be_off())
            return 0;
    std::cout << "not every PoE port could be switched on at the end" << std::endl;
    return kExitPortsMayBeOff;
}

void end_on_signals()
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(number, &on_end_signal, GINT_TO_POINTER(number));
}

void end_program()
{
    begin_program_ending();
    // The ports first: what still runs may take a moment to unwind.
    if (find_ports_running())
        on_button_cancel_find_ports_clicked();
    else if (ports_may_be_off())
        throttle_switchports(1);
    cancelAskingCameras();
    disco.StopWaiting();
    end_scan_pause();
    // A DHCP service command half-way leaves the service as far as it got: a restart may leave
    // no server running, the enable or disable that would follow is not made.
    Utils::endAwaitedCommands();
    if (dialog_progress->get_visible())
        on_button_cancel_scan_clicked();
    // A hidden dialog's run returns; with no window left the application's run returns to main.
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        window->hide();
    app->quit();
}

void switch_ports_on_at_display_loss()
{
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        toolkitDisplayLoss = XSetIOErrorHandler(&on_display_lost);
}
