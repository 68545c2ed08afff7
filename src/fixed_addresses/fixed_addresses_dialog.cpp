// The Fixed Addresses dialog's handlers: the entries, the preview, the probe, Apply.
#include "fixed_addresses/fixed_addresses_dialog.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>

#include <chrono>
#include <iostream>
#include <set>

#include "app/process_objects.h"
#include "app/widgets.h"
#include "camera/address_entries.h"
#include "camera/request_batch.h"
#include "fixed_addresses/address_plan.h"
#include "fixed_addresses/arp_probe.h"
#include "fixed_addresses/move_report.h"
#include "network/camera_network.h"
#include "ports/find_ports_run.h"
#include "utils/address.h"
#include "utils/i18n.h"
#include "utils/main_loop_wait.h"
#include "utils/message_line.h"
#include "waits/camera_work.h"

namespace {

constexpr const char* kConnected = "Connected";
constexpr const char* kNotConnected = "Not Connected";
constexpr const char* kStatic = "Static";
constexpr const char* kNoDnsServer = "0.0.0.0";
// Typing settles before the addresses are probed, so each key does not start a probe.
constexpr unsigned kProbeAfterTypingMs = 300;
constexpr auto kProbeLimit = std::chrono::milliseconds(1000);
// A probe older than this is asked again at Apply: the addresses must be free right now.
constexpr auto kProbeFresh = std::chrono::seconds(10);
// A camera applies its new address a moment after its answer left; it is asked there after that.
constexpr auto kSettleTime = std::chrono::milliseconds(2000);
constexpr auto kConfirmLimit = std::chrono::seconds(30);
constexpr auto kConfirmRepeat = std::chrono::milliseconds(1000);

struct Listed {
    Gtk::TreeRowReference row;
    PlanCamera camera;
    Glib::ustring user;
    Glib::ustring password;
};

std::vector<Listed> listed;
CameraNetwork network;
DhcpPool pool;
HeldAddresses held;
std::set<std::string> probed;  // the addresses the last probes asked
std::chrono::steady_clock::time_point probedAt;
std::string probeError;
bool probing = false;
sigc::connection probeTimer;
AddressPlan plan;

std::vector<PlanCamera> cameras()
{
    std::vector<PlanCamera> result;
    for (const Listed& l : listed)
        result.push_back(l.camera);
    return result;
}

PlanSettings typedSettings()
{
    return {entry_fixed_first->get_text(), entry_fixed_mask->get_text(), entry_fixed_gateway->get_text(),
            entry_fixed_dns->get_text()};
}

std::vector<std::string> targets()
{
    std::vector<std::string> result;
    for (const PlanLine& line : plan.lines)
        if (!line.target.empty())
            result.push_back(line.target);
    return result;
}

bool everyTargetProbed()
{
    for (const std::string& target : targets())
        if (probed.count(target) == 0)
            return false;
    return true;
}

void showPlan()
{
    plan = planAddresses(cameras(), typedSettings(), network, pool, held);
    label_fixed_preview->set_markup(previewMarkup(plan, cameras()));
    label_fixed_left_out->set_text(leftOutText(plan, cameras()));

    std::string message;
    if (plan.settingsRefusal)
        message = *plan.settingsRefusal;
    else if (!probeError.empty())
        // TRANSLATORS: {1} is the system's reason
        message = fill(_("The addresses could not be checked on the camera network: {1}"), probeError);
    else if (probing || !everyTargetProbed())
        message = _("Checking the addresses on the camera network…");
    label_fixed_message->set_text(message);
    button_apply_fixed->set_sensitive(plan.sound() && !probing && probeError.empty() && everyTargetProbed());
}

// Asks eth1 who holds the plan's addresses; the window keeps answering meanwhile.
void probe()
{
    if (probing)
        return;
    probing = true;
    showPlan();
    // Asked until what the installer typed stands still while the probe ran.
    std::vector<std::string> asked;
    do {
        asked = targets();
        const ArpProbeResult result = probeAddresses(network.interfaceName, network.address, asked, kProbeLimit);
        probeError = result.probed ? "" : result.error;
        for (const std::string& address : asked) {
            held.erase(address);
            probed.insert(address);
        }
        for (const auto& [address, mac] : result.held)
            held[address] = mac;
        probedAt = std::chrono::steady_clock::now();
        plan = planAddresses(cameras(), typedSettings(), network, pool, held);
    } while (!everyTargetProbed() && probeError.empty() && dialog_fixed_addresses->get_visible());
    probing = false;
    showPlan();
}

void scheduleProbe()
{
    probeTimer.disconnect();
    probeTimer = Glib::signal_timeout().connect(
        [] {
            probe();
            return false;
        },
        kProbeAfterTypingMs);
}

std::optional<Gtk::TreeModel::Row> rowOf(const Listed& l)
{
    if (!l.row.is_valid())
        return std::nullopt;
    return *m_camRefTreeModel->get_iter(l.row.get_path());
}

void markRow(const Listed& l, const MoveReport& report)
{
    std::optional<Gtk::TreeModel::Row> row = rowOf(l);
    if (!row)
        return;
    if (tookAddress(report.outcome)) {
        (*row)[m_CameraColumns.IP] = report.target;
        (*row)[m_CameraColumns.Mode] = kStatic;
        (*row)[m_CameraColumns.tooltip] = "";
        return;
    }
    const std::string reason = moveReason(report, Language::Installer);
    // Where the camera is now is not known: no login is confirmed at either address.
    if (report.outcome == MoveOutcome::Cancelled || report.outcome == MoveOutcome::NoAnswer ||
        report.outcome == MoveOutcome::NotConfirmed) {
        (*row)[m_CameraColumns.status] = kNotConnected;
        if (report.outcome == MoveOutcome::NotConfirmed)
            (*row)[m_CameraColumns.IP] = report.target;
    }
    // TRANSLATORS: a row's tooltip: {1} is the address it was to get, {2} why it did not
    (*row)[m_CameraColumns.tooltip] =
        Glib::Markup::escape_text(fill(_("Fixed address {1}: {2}"), report.target, reason));
}

RequestSequence moveSequence(const Listed& l, const PlanLine& line, const PlanSettings& settings)
{
    const Glib::ustring address = l.camera.address;
    const Glib::ustring user = l.user;
    const Glib::ustring password = l.password;
    RequestSequence steps;
    // The DNS server first, at the address the camera has now: it takes a new address at once.
    if (!settings.dns.empty())
        steps.push_back([=](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
            return prepareSetCorvexDNS(address, user, password, settings.dns);
        });
    const std::string target = line.target;
    steps.push_back([=](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
        return preparePostCorvexSetStatic(address, user, password, target, settings.gateway, settings.mask);
    });
    return steps;
}

// Asks each moved camera at its new address, after its settle time, until it names that
// address with its login or the limit is up; false when the installer cancelled.
bool confirm(std::vector<MoveReport>& reports)
{
    {
        HeldInput hold;
        Utils::MainLoopWait settle;
        settle.run(std::chrono::duration_cast<std::chrono::milliseconds>(kSettleTime));
    }
    const auto deadline = std::chrono::steady_clock::now() + kConfirmLimit;
    for (;;) {
        std::vector<std::size_t> pending;
        std::vector<RequestSequence> sequences;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            if (reports[i].outcome != MoveOutcome::Moved)
                continue;
            const Glib::ustring user = listed[plan.lines[i].camera].user;
            const Glib::ustring password = listed[plan.lines[i].camera].password;
            const Glib::ustring target = reports[i].target;
            pending.push_back(i);
            sequences.push_back({[=](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
                return prepareCorvexData(kInterfaceView, target, user, password);
            }});
        }
        if (pending.empty())
            return true;
        RequestBatch batch(std::move(sequences));
        const bool finished = askCameras(batch);
        for (std::size_t k = 0; k < pending.size(); ++k) {
            MoveReport& report = reports[pending[k]];
            std::cout << batch.takeTrace(k) << std::flush;
            if (batch.answered(k) && !batch.answers(k).empty() &&
                confirmsAddress(batch.answers(k).back(), report.target))
                report.outcome = MoveOutcome::Confirmed;
        }
        if (!finished)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            for (MoveReport& report : reports)
                if (report.outcome == MoveOutcome::Moved)
                    report.outcome = MoveOutcome::NotConfirmed;
            return true;
        }
        HeldInput hold;
        Utils::MainLoopWait pause;
        pause.run(kConfirmRepeat);
    }
}

}  // namespace

void update_button_fixed_addresses()
{
    bool any = false;
    for (const Gtk::TreeModel::Row& row : m_camRefTreeModel->children())
        any = any || (Glib::ustring(row[m_CameraColumns.status]) == kConnected &&
                      portNumber(Glib::ustring(row[m_CameraColumns.port])) != 0);
    // Find Ports' progress dialog is not modal: the button waits for its run's end.
    button_fixed_addresses->set_sensitive(any && !find_ports_running());
}

void on_button_fixed_addresses_clicked(NetworkConfig& /*nc*/)
{
    std::cout << "fixed addresses clicked" << std::endl;
    rereadCameraNetwork();
    network = cameraNetwork();
    pool = {switch_dhcp->get_active(), network.address, entry_startip->get_text(), entry_endip->get_text()};
    listed.clear();
    for (const Gtk::TreeModel::Row& row : m_camRefTreeModel->children()) {
        Listed l;
        l.row = Gtk::TreeRowReference(m_camRefTreeModel, m_camRefTreeModel->get_path(row));
        l.camera = {Glib::ustring(row[m_CameraColumns.model]), Glib::ustring(row[m_CameraColumns.MAC]),
                    Glib::ustring(row[m_CameraColumns.IP]), Glib::ustring(row[m_CameraColumns.status]),
                    Glib::ustring(row[m_CameraColumns.port])};
        l.user = row[m_CameraColumns.Username];
        l.password = row[m_CameraColumns.pw];
        listed.push_back(std::move(l));
    }
    held.clear();
    probed.clear();
    probeError.clear();
    // Filled before the dialog shows, so the entries' changes start a single probe.
    entry_fixed_first->set_text(defaultFirstAddress(cameras(), network, pool));
    entry_fixed_mask->set_text(network.netmask);
    entry_fixed_gateway->set_text(network.address);
    // The network page's 0.0.0.0 stands for no DNS server: sent, it would take the camera's own.
    const Glib::ustring dns = entry_primarydns->get_text();
    entry_fixed_dns->set_text(Utils::validateIpAddress(dns) && dns != kNoDnsServer ? dns : Glib::ustring());
    showPlan();
    scheduleProbe();
    dialog_fixed_addresses->run();
    probeTimer.disconnect();
    dialog_fixed_addresses->hide();  // also after Escape, which answers nothing
}

void on_entry_fixed_changed()
{
    if (!dialog_fixed_addresses->get_visible() || probing)
        return;
    showPlan();
    if (!everyTargetProbed())
        scheduleProbe();
}

void on_button_cancel_fixed_clicked()
{
    std::cout << "fixed addresses cancelled" << std::endl;
    dialog_fixed_addresses->hide();
}

void on_button_apply_fixed_clicked()
{
    std::cout << "fixed addresses apply" << std::endl;
    if (std::chrono::steady_clock::now() - probedAt > kProbeFresh) {
        probed.clear();
        HeldInput hold;
        probe();
    }
    showPlan();
    if (!button_apply_fixed->get_sensitive())
        return;
    const PlanSettings settings = typedSettings();
    std::vector<MoveReport> reports;
    for (const PlanLine& line : plan.lines)
        reports.push_back({listed[line.camera].camera.address, line.target, MoveOutcome::NotSent});

    bool cancelled = false;
    for (const std::vector<std::size_t>& wave : plan.waves()) {
        if (cancelled)
            break;
        std::vector<std::size_t> sent;
        std::vector<RequestSequence> sequences;
        for (std::size_t i : wave) {
            // A camera whose address is still held by one that did not move stays where it is.
            const int after = plan.lines[i].after;
            if (after >= 0 && !tookAddress(reports[static_cast<std::size_t>(after)].outcome))
                continue;
            sent.push_back(i);
            sequences.push_back(moveSequence(listed[plan.lines[i].camera], plan.lines[i], settings));
        }
        RequestBatch batch(std::move(sequences));
        cancelled = !askCameras(batch);
        for (std::size_t k = 0; k < sent.size(); ++k) {
            MoveReport& report = reports[sent[k]];
            traceAnswered(batch, k, report.address);
            report.outcome = moveOutcome(batch.answers(k), batch.answered(k), batch.cancelled());
            if (report.outcome == MoveOutcome::Refused)
                report.code = batch.answers(k).back().code;
        }
    }
    dialog_fixed_addresses->hide();
    if (!cancelled)
        confirm(reports);
    for (std::size_t i = 0; i < reports.size(); ++i)
        markRow(listed[plan.lines[i].camera], reports[i]);
    refTreeSelection->unselect_all();
    const MoveSummary summary = moveSummary(reports, Language::Installer);
    std::cout << "fixed addresses: " << moveSummary(reports).text << std::endl;
    tell(label_record, summary.text, summary.failed);
}
