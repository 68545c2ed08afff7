// The plan's addresses, their checks, the waves of moves and the default first address.
#include "fixed_addresses/address_plan.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>

#include <glibmm/markup.h>

#include "utils/address.h"
#include "utils/i18n.h"

namespace {

constexpr int kPortCount = 16;
constexpr const char* kConnected = "Connected";
// A round first address: one past a multiple of ten from the network's start.
constexpr uint64_t kRoundStep = 10;
constexpr const char* kRed = "#cc0000";

std::string dotted(uint32_t bits)
{
    return std::to_string(bits >> 24) + "." + std::to_string((bits >> 16) & 0xFF) + "." +
           std::to_string((bits >> 8) & 0xFF) + "." + std::to_string(bits & 0xFF);
}

struct Net {
    uint32_t own = 0;
    uint32_t mask = 0;
    uint32_t base() const { return own & mask; }
    uint32_t broadcast() const { return base() | ~mask; }
};

bool readNet(const CameraNetwork& network, Net& net)
{
    return Utils::validateSubnetMask(network.netmask) && Utils::parseAddress(network.address, net.own) &&
           Utils::parseAddress(network.netmask, net.mask);
}

// The pool as whole addresses; an unreadable pool refuses everything, as IP Assign does.
bool inPool(uint32_t address, const DhcpPool& pool)
{
    if (!pool.serving)
        return false;
    uint32_t start = 0;
    uint32_t end = 0;
    if (!Utils::parseAddress(pool.start, start) || !Utils::parseAddress(pool.end, end))
        return true;
    return address >= start && address <= end;
}

// The checks that need neither the other cameras nor the probe.
LineProblem placeProblem(uint64_t address, bool netKnown, const Net& net, const DhcpPool& pool)
{
    if (address > UINT32_MAX)
        return LineProblem::Invalid;
    const auto bits = static_cast<uint32_t>(address);
    if (!netKnown || (bits & net.mask) != net.base())
        return LineProblem::OutsideNetwork;
    if (bits == net.base())
        return LineProblem::NetworkAddress;
    if (bits == net.broadcast())
        return LineProblem::BroadcastAddress;
    if (bits == net.own)
        return LineProblem::RecorderAddress;
    if (inPool(bits, pool))
        return LineProblem::InDhcpPool;
    return LineProblem::None;
}

std::optional<std::string> settingsRefusal(const PlanSettings& settings)
{
    if (!Utils::validateIpAddress(settings.first))
        return std::string(_(kInvalidAddress));
    if (!Utils::validateSubnetMask(settings.mask))
        return std::string(_(kInvalidMask));
    if (!Utils::validateIpAddress(settings.gateway))
        return std::string(_(kInvalidGateway));
    if (!settings.dns.empty() && !Utils::validateIpAddress(settings.dns))
        return std::string(_("Please enter a valid DNS server, or none"));
    return std::nullopt;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// "192.168.1.120 (02:56:4C:00:00:01)"
std::string cameraName(const PlanCamera& camera)
{
    return fill(_("{1} ({2})"), camera.address, camera.mac);
}

// Waves by the addresses the lines' cameras hold now; lines in a cycle, and those waiting on
// one, are refused.
void orderMoves(AddressPlan& plan, const std::vector<PlanCamera>& cameras)
{
    const std::size_t n = plan.lines.size();
    // The line whose camera holds a line's target now and moves away from it.
    std::vector<std::optional<std::size_t>> waitsFor(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (i != j && cameras[plan.lines[j].camera].address == plan.lines[i].target)
                waitsFor[i] = j;

    enum class Mark { New, Visiting, Done };
    std::vector<Mark> mark(n, Mark::New);
    std::vector<bool> blocked(n, false);
    std::function<void(std::size_t)> visit = [&](std::size_t i) {
        mark[i] = Mark::Visiting;
        if (const auto j = waitsFor[i]) {
            if (mark[*j] == Mark::New)
                visit(*j);
            if (mark[*j] == Mark::Visiting) {
                // A cycle: every line from j round to i takes the next one's address.
                std::string cycle = cameras[plan.lines[*j].camera].address;
                for (std::size_t k = *j;;) {
                    blocked[k] = true;
                    plan.lines[k].problem = LineProblem::SwapCycle;
                    k = *waitsFor[k];
                    cycle += " \u2192 " + cameras[plan.lines[k].camera].address;
                    if (k == *j)
                        break;
                }
                for (std::size_t k = *j;;) {
                    plan.lines[k].holder = cycle;
                    k = *waitsFor[k];
                    if (k == *j)
                        break;
                }
            } else if (blocked[*j]) {
                // The camera in the way cannot move, so it keeps the address.
                blocked[i] = true;
                if (plan.lines[i].problem == LineProblem::None) {
                    plan.lines[i].problem = LineProblem::HeldByCamera;
                    plan.lines[i].holder = cameraName(cameras[plan.lines[*j].camera]);
                }
            } else {
                plan.lines[i].wave = plan.lines[*j].wave + 1;
                plan.lines[i].after = static_cast<int>(*j);
            }
        }
        if (mark[i] == Mark::Visiting)
            mark[i] = Mark::Done;
    };
    for (std::size_t i = 0; i < n; ++i)
        if (mark[i] == Mark::New)
            visit(i);
}

}  // namespace

bool AddressPlan::sound() const
{
    return !settingsRefusal && !lines.empty() &&
           std::all_of(lines.begin(), lines.end(), [](const PlanLine& l) { return l.problem == LineProblem::None; });
}

std::vector<std::vector<std::size_t>> AddressPlan::waves() const
{
    std::vector<std::vector<std::size_t>> result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto wave = static_cast<std::size_t>(lines[i].wave);
        if (result.size() <= wave)
            result.resize(wave + 1);
        result[wave].push_back(i);
    }
    return result;
}

int portNumber(const std::string& text)
{
    if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return 0;
    const int port = std::stoi(text);
    return port >= 1 && port <= kPortCount ? port : 0;
}

AddressPlan planAddresses(const std::vector<PlanCamera>& cameras, const PlanSettings& settings,
                          const CameraNetwork& network, const DhcpPool& pool, const HeldAddresses& held)
{
    AddressPlan plan;
    plan.settingsRefusal = settingsRefusal(settings);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const PlanCamera& camera = cameras[i];
        if (placeOf(camera.address, network) != CameraPlace::Inside)
            plan.leftOut.emplace_back(i, LeftOut::NotReached);
        else if (camera.status != kConnected)
            plan.leftOut.emplace_back(i, LeftOut::NotConnected);
        else if (portNumber(camera.port) == 0)
            plan.leftOut.emplace_back(i, LeftOut::NoPort);
        else
            plan.lines.push_back({i, portNumber(camera.port), "", LineProblem::None, "", 0, -1});
    }
    std::stable_sort(plan.lines.begin(), plan.lines.end(),
                     [](const PlanLine& a, const PlanLine& b) { return a.port < b.port; });

    uint32_t first = 0;
    if (!Utils::parseAddress(settings.first, first)) {
        for (PlanLine& line : plan.lines)
            line.problem = LineProblem::Invalid;
        return plan;
    }
    Net net;
    const bool netKnown = readNet(network, net);
    for (PlanLine& line : plan.lines) {
        const uint64_t address = uint64_t{first} + static_cast<uint64_t>(line.port) - 1;
        line.target = address > UINT32_MAX ? std::string() : dotted(static_cast<uint32_t>(address));
        line.problem = placeProblem(address, netKnown, net, pool);
    }
    for (PlanLine& line : plan.lines) {
        if (line.problem != LineProblem::None)
            continue;
        const auto same = std::count_if(plan.lines.begin(), plan.lines.end(),
                                        [&](const PlanLine& other) { return other.target == line.target; });
        if (same > 1) {
            line.problem = LineProblem::SameAddress;
            continue;
        }
        // A listed camera that keeps the address: one that has no line, or whose line is this one.
        for (std::size_t k = 0; k < cameras.size(); ++k) {
            if (k == line.camera || cameras[k].address != line.target)
                continue;
            const bool moves = std::any_of(plan.lines.begin(), plan.lines.end(), [&](const PlanLine& other) {
                return other.camera == k && other.target != cameras[k].address;
            });
            if (!moves) {
                line.problem = LineProblem::HeldByCamera;
                line.holder = cameraName(cameras[k]);
                break;
            }
        }
        if (line.problem != LineProblem::None)
            continue;
        // A device that answered the probe and is none of the listed cameras.
        const auto answered = held.find(line.target);
        if (answered != held.end()) {
            const std::string mac = upper(answered->second);
            const bool listed = std::any_of(cameras.begin(), cameras.end(),
                                            [&](const PlanCamera& c) { return upper(c.mac) == mac; });
            if (!listed) {
                line.problem = LineProblem::HeldByDevice;
                line.holder = mac;
            }
        }
    }
    orderMoves(plan, cameras);
    return plan;
}

std::string defaultFirstAddress(const std::vector<PlanCamera>& cameras, const CameraNetwork& network,
                                const DhcpPool& pool)
{
    Net net;
    if (!readNet(network, net))
        return "";
    const uint64_t base = net.base();
    const uint64_t last = uint64_t{net.broadcast()} - kPortCount;  // the last first address with room
    const PlanSettings settings{"", network.netmask, network.address, ""};
    auto fits = [&](uint64_t first) {
        for (int port = 1; port <= kPortCount; ++port)
            if (placeProblem(first + static_cast<uint64_t>(port) - 1, true, net, pool) != LineProblem::None)
                return false;
        // The plan must be sound, and no camera without a line may sit on a port's address: a
        // camera added later on a free port finds its address waiting.
        PlanSettings s = settings;
        s.first = dotted(static_cast<uint32_t>(first));
        const AddressPlan plan = planAddresses(cameras, s, network, pool);
        for ([[maybe_unused]] const auto& [camera, why] : plan.leftOut) {
            uint32_t at = 0;
            if (Utils::parseAddress(cameras[camera].address, at) && at >= first && at < first + kPortCount)
                return false;
        }
        return std::all_of(plan.lines.begin(), plan.lines.end(),
                           [](const PlanLine& l) { return l.problem == LineProblem::None; });
    };
    for (uint64_t first = base + kRoundStep + 1; first <= last; first += kRoundStep)
        if (fits(first))
            return dotted(static_cast<uint32_t>(first));
    for (uint64_t first = base + 1; first <= last; ++first)
        if (fits(first))
            return dotted(static_cast<uint32_t>(first));
    return "";
}

std::string leftOutReason(LeftOut reason)
{
    switch (reason) {
    // TRANSLATORS: this and the next two: why a camera gets no fixed address
    case LeftOut::NoPort: return _("no port found");
    case LeftOut::NotConnected: return _("not connected");
    case LeftOut::NotReached: return _("not on the camera network");
    }
    return "";
}

std::string problemReason(const PlanLine& line)
{
    switch (line.problem) {
    case LineProblem::None: return "";
    // TRANSLATORS: this and the following: why a camera cannot be given its new address
    case LineProblem::Invalid: return _("no such address");
    case LineProblem::OutsideNetwork: return _("outside the camera network");
    case LineProblem::NetworkAddress: return _("the camera network's own address");
    case LineProblem::BroadcastAddress: return _("the camera network's broadcast address");
    case LineProblem::RecorderAddress: return _("the recorder's own address");
    case LineProblem::InDhcpPool: return _("inside the DHCP pool");
    case LineProblem::SameAddress: return _("given twice");
    // TRANSLATORS: {1} names the camera: its address and MAC
    case LineProblem::HeldByCamera: return fill(_("held by camera {1}"), line.holder);
    // TRANSLATORS: {1} is the MAC of the device that answered at the address
    case LineProblem::HeldByDevice: return fill(_("in use by another device ({1})"), line.holder);
    // TRANSLATORS: {1} lists the addresses that would go round, "192.168.1.11 → 192.168.1.12 → 192.168.1.11"
    case LineProblem::SwapCycle: return fill(_("cameras would swap addresses ({1}): move one by IP Assign first"), line.holder);
    }
    return "";
}

std::string previewMarkup(const AddressPlan& plan, const std::vector<PlanCamera>& cameras)
{
    if (plan.lines.empty())
        return Glib::Markup::escape_text(_("No connected camera has a port: run Find Ports first."));
    std::string preview;
    for (const PlanLine& line : plan.lines) {
        const PlanCamera& camera = cameras[line.camera];
        // TRANSLATORS: a camera in the preview: its model and, in brackets, its MAC
        const std::string name = fill(_("{1} ({2})"), camera.model, camera.mac);
        // TRANSLATORS: a preview line: port, camera, its address now and the one it is to get
        std::string text = fill(_("Port {1}: {2}  {3} \u2192 {4}"), std::to_string(line.port), name, camera.address,
                                line.target.empty() ? "?" : line.target);
        if (line.problem != LineProblem::None)
            // TRANSLATORS: a refused preview line, then why
            text = fill(_("{1}: {2}"), text, problemReason(line));
        const std::string escaped = Glib::Markup::escape_text(text);
        if (!preview.empty())
            preview += "\n";
        preview += line.problem == LineProblem::None
                       ? escaped
                       : std::string("<span foreground=\"") + kRed + "\">" + escaped + "</span>";
    }
    return preview;
}

std::string leftOutText(const AddressPlan& plan, const std::vector<PlanCamera>& cameras)
{
    std::string leftOut;
    for (const auto& [index, reason] : plan.leftOut) {
        const PlanCamera& camera = cameras[index];
        if (!leftOut.empty())
            leftOut += _(", ");
        leftOut += fill(_("{1} ({2})"), cameraName(camera), leftOutReason(reason));
    }
    // TRANSLATORS: {1} lists the cameras that get no fixed address, each with why
    return leftOut.empty() ? "" : fill(_("Left out: {1}"), leftOut);
}
