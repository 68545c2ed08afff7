// Reading a camera's login, address settings and password change from its answers.
#include "camera/camera_answers.h"

#include "camera/key_value.h"

// Firmware is read only after a 200, so a refused login never takes a firmware value from an error
// page's body.
DeviceInfo readDeviceInfo(const corvexPacket& answer)
{
    DeviceInfo info;
    info.accepted = isAuthorized(answer.code);
    if (info.accepted)
        info.firmware = lastValueOf(answer.body, "FirmwareVersion");
    return info;
}

AddressSettings readAddressSettings(const std::string& interfaceBody, const std::string& dnsBody)
{
    AddressSettings settings;
    // Mask and gateway come from the interface view's body, DNS from the DNS view's.
    settings.netmask = lastValueOf(interfaceBody, "IPv4SubnetMask");
    settings.gateway = lastValueOf(interfaceBody, "IPv4Gateway");
    settings.dns = lastValueOf(dnsBody, "PrimaryDNS");
    return settings;
}

bool passwordChangeAccepted(const corvexPacket& answer)
{
    // An exact comparison: a body such as "OK\n" counts as refused.
    return answer.code == 200 && answer.body == "OK";
}
