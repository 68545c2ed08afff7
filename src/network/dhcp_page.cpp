// The network page filled at start-up, its DHCP switch, its checks, and the file written from it.
#include "network/dhcp_page.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "app/widgets.h"
#include "network/dhcp_config_file.h"
#include "network/dhcp_validation.h"
#include "utils/address.h"
#include "utils/i18n.h"

namespace {

// The configuration file that init_dhcp reads at start-up and apply_dhcp replaces.
constexpr const char* kDhcpConfigPath = "/etc/dhcp/dhcpd.conf";
// Beside the pool's first bound, which a refusal is most often about; the old file still serves.
constexpr const char* kSettingsRefused = N_("The DHCP server refused these settings");
// Used for every outcome that is not Refused: Failed, and Unchecked when the check ran past its
// limit.
constexpr const char* kSettingsNotSaved = N_("The DHCP settings could not be saved");
// Shown as the reason when formatDhcpConfig throws because the camera address gives no subnet.
constexpr const char* kNoCameraSubnet = N_("the camera interface has no address");

// The camera interface's netmask as found at start-up; the page shows only its address.
std::string cameraNetmask;

// Covers the pool bounds, the client count, the lease time and both DNS entries, but not the
// switch, which must stay usable to turn them on again.
void setDhcpInputsSensitive(bool sensitive)
{
    for (Gtk::Widget* input : std::initializer_list<Gtk::Widget*>{
             entry_startip, entry_endip, spin_users, spin_lease, entry_primarydns,
             entry_secondarydns})
        input->set_sensitive(sensitive);
}

void clearErrorLabels()
{
    for (Gtk::Label* label : {label_startiperror, label_endiperror, label_primarydnserror,
                              label_secondarydnserror})
        label->set_text("");
}

// None yields nullptr, which validateDhcpSettings takes to mean every check passed.
Gtk::Label* errorLabelFor(DhcpFieldCheck::Field field)
{
    switch (field) {
    case DhcpFieldCheck::Field::StartIp: return label_startiperror;
    case DhcpFieldCheck::Field::EndIp: return label_endiperror;
    case DhcpFieldCheck::Field::PrimaryDns: return label_primarydnserror;
    case DhcpFieldCheck::Field::SecondaryDns: return label_secondarydnserror;
    case DhcpFieldCheck::Field::None: break;
    }
    return nullptr;
}

// The address and netmask come from the interface, while shownCameraAddress is the label's text,
// so the formatter gets both.
DhcpSettings settingsFromPage(const interfaces_t& camera)
{
    DhcpSettings settings;
    settings.users = spin_users->get_value();
    settings.leaseHours = spin_lease->get_value();
    settings.startIp = entry_startip->get_text();
    settings.endIp = entry_endip->get_text();
    settings.primaryDns = entry_primarydns->get_text();
    settings.secondaryDns = entry_secondarydns->get_text();
    settings.cameraAddress = camera.address;
    settings.cameraNetmask = camera.netmask;
    settings.shownCameraAddress = label_n1addr->get_text();
    return settings;
}

}  // namespace

void init_networkConfig(NetworkConfig& config)
{
    if (config.network2.valid)
        label_n2addr->set_text(config.network2.address);
    if (config.network1.valid) {
        // Kept here because the page shows no netmask; validateDhcpSettings needs it for the
        // subnet check.
        cameraNetmask = config.network1.netmask;
        label_n1addr->set_text(config.network1.address);
        // The installer then types only the last octet of each pool bound.
        const std::string prefix = Utils::omitLastSegment(config.network1.address) + ".";
        entry_startip->set_text(prefix);
        entry_endip->set_text(prefix);
    }
}

void init_dhcp(NetworkConfig& /*config*/)
{
    std::ifstream file(kDhcpConfigPath);
    if (!file) {
        std::cout << "Failed to open " << kDhcpConfigPath << std::endl;
        return;
    }
    std::string line;
    // Each line is applied as it is read, so a later line setting the same value overrides an
    // earlier one.
    while (std::getline(file, line)) {
        const DhcpLineValues values = readDhcpLine(line);
        if (values.leaseHours)
            spin_lease->set_value(*values.leaseHours);
        if (values.users)
            spin_users->set_value(*values.users);
        if (values.primaryDns)
            entry_primarydns->set_text(*values.primaryDns);
        if (values.secondaryDns)
            entry_secondarydns->set_text(*values.secondaryDns);
    }
    file.close();
    // The switch always starts off, so the inputs start greyed out.
    setDhcpInputsSensitive(false);
    clearErrorLabels();
}

DhcpApplied apply_dhcp(NetworkConfig& config)
{
    // The switch is off, so the file on disk is not touched.
    if (!switch_dhcp->get_active())
        return DhcpApplied::Off;
    // Whatever fails, the old file stays and the installer stays on the page, told why.
    DhcpFileWrite outcome = DhcpFileWrite::Failed;
    std::string reason;
    // formatDhcpConfig runs inside the try, so its throw is caught here and the file is left as it
    // was.
    try {
        outcome = replaceDhcpConfig(kDhcpConfigPath,
                                    formatDhcpConfig(settingsFromPage(config.network1)),
                                    kDhcpdChecker, &reason);
    } catch (const std::logic_error&) {
        // This handler must come before the std::exception one: std::invalid_argument and
        // std::out_of_range derive from std::logic_error and would otherwise get the generic
        // message.
        std::cout << "Failed to write " << kDhcpConfigPath
                  << ": no subnet for the camera interface address \""
                  << config.network1.address << "\"" << std::endl;
        reason = _(kNoCameraSubnet);
    } catch (const std::exception& e) {
        std::cout << "Failed to write " << kDhcpConfigPath << ": " << e.what() << std::endl;
        reason = e.what();
    }
    if (outcome == DhcpFileWrite::Written)
        return DhcpApplied::Written;
    const std::string message = _(outcome == DhcpFileWrite::Refused ? kSettingsRefused : kSettingsNotSaved);
    // TRANSLATORS: {1} is what failed, {2} why: the DHCP server's own words, in English
    label_startiperror->set_text(reason.empty() ? message : fill(_("{1}: {2}"), message, reason));
    return DhcpApplied::NotWritten;
}

bool dhcp_switched_on()
{
    return switch_dhcp->get_active();
}

void on_switch_dhcp_state_set()
{
    std::cout << "switch_dhcp toggled" << std::endl;
    // Switching off also clears the errors: checkDhcpSettings reports nothing while the switch is
    // off.
    if (switch_dhcp->get_active()) {
        setDhcpInputsSensitive(true);
    } else {
        setDhcpInputsSensitive(false);
        clearErrorLabels();
    }
}

bool validateDhcpSettings()
{
    // Cleared first, so an error from an earlier attempt on another field does not stay beside it.
    clearErrorLabels();
    const DhcpFieldCheck check = checkDhcpSettings(
        switch_dhcp->get_active(), entry_startip->get_text(), entry_endip->get_text(),
        entry_primarydns->get_text(), entry_secondarydns->get_text(), label_n1addr->get_text(),
        cameraNetmask);
    // Only the first failing check is reported, and the later fields go unchecked until that one
    // passes.
    Gtk::Label* label = errorLabelFor(check.field);
    if (!label)
        return true;
    std::cout << check.trace << std::endl;
    // The trace goes to the log in English and the message goes to the page in the installer's
    // language.
    label->set_text(check.message);
    return false;
}
