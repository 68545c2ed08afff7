// Start-up and shutdown of the wizard.
#include <curl/curl.h>

#include <clocale>
#include <csignal>
#include <iostream>
#include <string>

#include "app/handlers.h"
#include "app/header_style.h"
#include "app/navigation.h"
#include "app/process_objects.h"
#include "app/shutdown.h"
#include "app/widgets.h"
#include "language/language_choice.h"
#include "network/NetworkConfig.h"
#include "network/camera_network.h"
#include "network/dhcp_page.h"
#include "ports/poe.h"
#include "ports/power_keeper.h"
#include "utils/i18n.h"

// The installed catalogues' folder, fixed when the program is built (locale_folder.cpp).
extern const char* const kLocaleFolder;

// Hands over from the splash to the main window; the hold keeps the application from
// quitting in the moment it has no window.
static bool on_timeout()
{
    app->hold();
    window_splash->hide();
    app->remove_window(*window_splash);
    app->add_window(*window_main);
    window_main->show();
    app->release();
    return false;
}

static constexpr unsigned int kSplashMilliseconds = 3000;

// Runs before every other initialiser of the program's own (one of them makes the application
// object): the keeper is forked while the process holds no toolkit state. A reader of the traces
// that has gone must not end the wizard before its ports are on, so a lost pipe is an error on
// the write, not a signal.
__attribute__((constructor(101))) static void start_of_process()
{
    std::signal(SIGPIPE, SIG_IGN);
    start_power_keeper();
}

int main(int /*argc*/, char* /*argv*/[])
{
    // The installer's language from the session's locale; the texts are UTF-8 whatever its encoding.
    std::setlocale(LC_ALL, "");
    bindtextdomain(kTextDomain, kLocaleFolder);
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    textdomain(kTextDomain);

    auto builder = Gtk::Builder::create();
    try {
        builder->add_from_resource(kDefinitionResource);
    } catch (const Glib::FileError& ex) {
        std::cerr << "FileError: " << ex.what() << std::endl;
        return 1;
    } catch (const Glib::MarkupError& ex) {
        std::cerr << "MarkupError: " << ex.what() << std::endl;
        return 1;
    } catch (const Gtk::BuilderError& ex) {
        std::cerr << "BuilderError: " << ex.what() << std::endl;
        return 1;
    } catch (const Gio::ResourceError& ex) {
        std::cerr << "ResourceError: " << ex.what() << std::endl;
        return 1;
    }

    // Every handler relies on the registry; a definition without one of its widgets cannot run.
    const auto missing = fill_registry(builder);
    if (!missing.empty()) {
        std::cerr << "BuilderError: the definition has no widget \"" << missing.front() << "\"" << std::endl;
        return 1;
    }
    prepare_widgets();
    prepare_language_choice(builder);
    apply_header_style();
    if (const std::string failure = power_keeper_failure(); !failure.empty())
        std::cout << "power keeper not started: " << failure << std::endl;
    // Whatever ends the program from here on, no PoE port is left off.
    keep_ports_on_at_exit();
    switch_ports_on_at_display_loss();
    end_on_signals();

    NetworkConfig networkConfig(kCameraInterface, kSiteInterface);
    useCameraNetwork(networkConfig.network1);
    init_dhcp(networkConfig);
    init_networkConfig(networkConfig);
    init_label_menu();

    // The window is always there with the bundle's own definition; connecting to nothing would crash.
    if (window_main)
        connect_handlers(networkConfig);

    Glib::signal_timeout().connect(sigc::ptr_fun(&on_timeout), kSplashMilliseconds);
    app->run(*window_splash);

    delete window_splash;
    delete window_main;
    const int status = switch_ports_on_at_end();
    curl_global_cleanup();
    return status;
}
