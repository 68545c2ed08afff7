// Find Ports' run: its question, each port off and the cameras asked, its progress and its ends.
#include "ports/find_ports_run.h"

#include <chrono>
#include <iostream>
#include <optional>

#include <gtkmm/messagedialog.h>

#include "app/process_objects.h"
#include "app/widgets.h"
#include "discovery/camera_list.h"
#include "ports/find_ports.h"
#include "ports/poe.h"
#include "utils/i18n.h"
#include "utils/main_loop_wait.h"
#include "utils/message_line.h"
#include "utils/program_ending.h"

std::map<std::string, int> foundPorts;

namespace {

// Each round listens at most this long: the camera on the port just switched off never answers.
constexpr auto kRoundLimit = std::chrono::milliseconds(2000);
// Within it the request goes out again this often, so that a camera whose reply or request was
// lost still answers the round: a camera missing from a round counts as on that port.
constexpr auto kRoundRequestInterval = std::chrono::milliseconds(250);
// A camera that has just lost its power takes a moment to fall silent, and a late reply to the
// round before must not land in this one.
constexpr auto kPortOffSettle = std::chrono::milliseconds(300);
// After every port went on again the cameras boot (about a minute) and ask DHCP.
constexpr auto kRestartLimit = std::chrono::seconds(150);
constexpr auto kRestartPoll = std::chrono::milliseconds(1000);

bool running = false;
bool cancelled = false;
// What the installer is told when the switch did not take a request, and what became of the
// ports; empty while it took all.
std::string switchFailure;
std::string switchFailureOutcome;
// The pause in progress, so that Cancel ends it at once.
Utils::MainLoopWait* pausing = nullptr;

void pause(std::chrono::milliseconds length)
{
    if (cancelled)
        return;
    Utils::MainLoopWait wait;
    pausing = &wait;
    wait.run(length);
    pausing = nullptr;
}

// One request, repeated, and the replies to it, until every expected camera answered or the
// round's limit; nothing when a request could not be sent, as the silence then tells nothing.
std::optional<ReplyAddresses> askCameras(const std::string& broadcastAddress, const MacSet& expected)
{
    if (cancelled)
        return ReplyAddresses{};
    if (!disco.SendBroadcastPacket(broadcastAddress.c_str(), kRoundRequestInterval))
        return std::nullopt;
    ReplyAddresses replies = disco.CollectReplies(expected, kRoundLimit);
    const bool failed = disco.Counts().requestFailed;
    disco.CloseSocket();
    if (failed)
        return std::nullopt;
    return replies;
}

// MAC to address of every camera in the list.
ReplyAddresses listedCameras()
{
    ReplyAddresses cameras;
    for (const Gtk::TreeModel::Row& row : m_camRefTreeModel->children())
        cameras[Glib::ustring(row[m_CameraColumns.MAC]).raw()] = Glib::ustring(row[m_CameraColumns.IP]).raw();
    return cameras;
}

void showProgress(const std::string& text, double fraction)
{
    label_find_ports_progress->set_text(text);
    progressbar_find_ports->set_fraction(fraction);
}

// What became of the ports when the switch did not take every port's on request.
std::string notEveryPortOnText()
{
    return _("Not every port could be switched on again: the PoE switch refused. The cameras on those ports stay "
             "dark until it powers them.");
}

// The switch did not take a request: the run stops at once as on Cancel, every port on, and
// says so rather than waiting for cameras it cannot power. `what` is traced, `told` shown.
void stopOnSwitchFailure(const std::string& what, const std::string& told)
{
    cancelled = true;
    const bool everyPortOn = throttle_switchports(1);
    std::cout << "find ports stopped: " << what << std::endl;
    switchFailure = told;
    switchFailureOutcome =
        everyPortOn ? _("Every port is on again. No port was found; the list is as it was.") : notEveryPortOnText();
    disco.StopWaiting();
    if (pausing != nullptr)
        pausing->finish();
}

void tellSwitchFailure()
{
    // The program is ending: its exit status tells, no dialog shows any more.
    if (program_ending())
        return;
    Gtk::MessageDialog message(*window_main, switchFailure, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
    message.set_secondary_text(switchFailureOutcome);
    message.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    message.run();
}

struct SearchResult {
    PortFindings findings;
    std::optional<int> failedPort;  // the port after which the request could not be sent
};

// Every port off in turn until a round cannot be asked; what the rounds tell, or nothing once
// cancelled.
SearchResult searchPorts(const std::string& broadcastAddress, const ReplyAddresses& before)
{
    PortSearch search(macsOf(before));
    SearchResult result;
    for (int port = 0; port < kPoePortCount && !cancelled; ++port) {
        showProgress(portProgressText(port, kPoePortCount), static_cast<double>(port + 1) / (kPoePortCount + 1));
        if (!switch_port(port, 0)) {
            stopOnSwitchFailure("port " + portLabel(port) + " could not be switched off",
                                fill(_("Find Ports stopped: port {1} could not be switched off."), portLabel(port)));
            break;
        }
        pause(kPortOffSettle);
        const std::optional<ReplyAddresses> round = askCameras(broadcastAddress, search.expected());
        if (!round) {
            search.addFailedRound();
            result.failedPort = port;
            break;
        }
        search.addRound(macsOf(*round));
    }
    if (!cancelled)
        result.findings = search.findings();
    return result;
}

void waitForCameras(const std::string& broadcastAddress, const ReplyAddresses& before)
{
    showProgress(_("Waiting for the cameras to restart"), 1.0);
    const auto deadline = std::chrono::steady_clock::now() + kRestartLimit;
    while (!cancelled && std::chrono::steady_clock::now() < deadline) {
        if (camerasBack(before, askCameras(broadcastAddress, macsOf(before)).value_or(ReplyAddresses{})))
            return;
        pause(kRestartPoll);
    }
    std::cout << "find ports: not every camera is back" << std::endl;
}

}  // namespace

void show_found_port(const Gtk::TreeModel::Row& row)
{
    const auto found = foundPorts.find(Glib::ustring(row[m_CameraColumns.MAC]).raw());
    const Glib::ustring port = found == foundPorts.end() ? "" : portLabel(found->second);
    // Setting the cell changes the row again; then it is the same and nothing more happens.
    if (Glib::ustring(row[m_CameraColumns.port]) != port)
        row[m_CameraColumns.port] = port;
}

void update_button_find_ports()
{
    button_find_ports->set_sensitive(!running && !m_camRefTreeModel->children().empty());
}

bool find_ports_running()
{
    return running;
}

bool on_window_main_key_press_event(GdkEventKey* event)
{
    if (!running || event->keyval != GDK_KEY_Escape)
        return false;
    on_button_cancel_find_ports_clicked();
    return true;
}

void on_button_cancel_find_ports_clicked()
{
    if (!running || cancelled)
        return;
    cancelled = true;
    const bool everyPortOn = throttle_switchports(1);
    std::cout << "find ports cancelled" << std::endl;
    // Told in the run's message box once it has unwound, as a refused switch is at its end.
    if (!everyPortOn) {
        std::cout << "find ports: not every port could be switched on again" << std::endl;
        switchFailure = _("Find Ports stopped: not every port could be switched on again.");
        switchFailureOutcome = notEveryPortOnText();
    }
    disco.StopWaiting();
    if (pausing != nullptr)
        pausing->finish();
}

void on_button_find_ports_clicked(NetworkConfig& nc)
{
    std::cout << "find ports clicked" << std::endl;
    const int answer = dialog_find_ports->run();
    dialog_find_ports->hide();
    if (answer != Gtk::RESPONSE_YES || running)
        return;

    // Without an address on the camera interface no request reaches the cameras: no port goes off.
    const std::optional<std::string> sendTo = cameraBroadcastNow(nc.network1.broadcast, "find ports not started");
    if (!sendTo)
        return;
    const std::string broadcastAddress = *sendTo;
    running = true;
    cancelled = false;
    switchFailure.clear();
    update_button_find_ports();
    showProgress(portProgressText(0, kPoePortCount), 0.0);
    // The window takes no input meanwhile, but still hears its close request: a modal dialog's
    // grab would drop that request, and it must cancel the run.
    window_main->get_child()->set_sensitive(false);
    dialog_find_ports_progress->present();

    tell(label_record, "", false);
    const ReplyAddresses listed = listedCameras();
    const std::optional<ReplyAddresses> answered = askCameras(broadcastAddress, macsOf(listed));
    const ReplyAddresses before = answered.value_or(ReplyAddresses{});
    SearchResult result;
    // Without a camera that answers there is nothing to find: no port goes off for nothing.
    if (!answered) {
        std::cout << "find ports: the discovery request could not be sent" << std::endl;
    } else if (before.empty()) {
        std::cout << "find ports: no camera answered" << std::endl;
    } else {
        result = searchPorts(broadcastAddress, before);
        // Cancel has switched them on already.
        if (!cancelled) {
            if (!throttle_switchports(1))
                stopOnSwitchFailure("not every port could be switched on again",
                                    _("Find Ports stopped: not every port could be switched on again."));
            // Cameras that cannot be asked cannot be waited for either.
            else if (!result.failedPort)
                waitForCameras(broadcastAddress, before);
        }
    }
    dialog_find_ports_progress->hide();
    window_main->get_child()->set_sensitive(true);
    running = false;
    update_button_find_ports();
    if (!switchFailure.empty())
        tellSwitchFailure();
    if (!answered && !cancelled)
        tell(label_record, _("Find Ports could not send the discovery request; no port was switched."), true);
    if (cancelled || before.empty())
        return;

    const PortFindings& found = result.findings;
    for (const auto& [mac, port] : found.ports)
        std::cout << "port " << portLabel(port) << ": " << mac << std::endl;
    // A listed camera that never answered has no port either.
    MacSet unplaced = found.unplaced;
    for (const auto& [mac, address] : listed)
        if (found.ports.count(mac) == 0)
            unplaced.insert(mac);
    for (const std::string& mac : unplaced)
        std::cout << "no port: " << mac << std::endl;
    ReplyAddresses addresses = listed;
    for (const auto& [mac, address] : before)
        addresses.emplace(mac, address);
    std::string message = noPortMessage(unplaced, addresses);
    foundPorts = found.ports;
    if (result.failedPort) {
        std::cout << "find ports: the discovery request could not be sent after port " << portLabel(*result.failedPort)
                  << " went off" << std::endl;
        const std::string stopped = fill(_("Find Ports stopped at port {1}: the discovery request could not be sent. "
                                           "Every port is on again."),
                                         portLabel(*result.failedPort));
        // TRANSLATORS: {1} is why Find Ports stopped, {2} which cameras have no port
        message = message.empty() ? stopped : fill(_("{1} {2}"), stopped, message);
        // The cameras restart now; the rows keep what they showed, with the ports found so far.
        for (const Gtk::TreeModel::Row& row : m_camRefTreeModel->children())
            show_found_port(row);
        tell(label_record, message, true);
        return;
    }
    tell(label_record, message, !message.empty());
    on_button_rescan_clicked(nc);
}
