// What a scan makes of the discovery replies before they reach the camera list.
#pragma once

#include <string>

#include "utils/utf8_text.h"

// The credentials every camera leaves the factory with; the scan tries them on each camera.
inline constexpr const char* kFactoryUser = "admin";
inline constexpr const char* kFactoryPassword = "7395";


// Decides which replies of one scan become rows: a reply that repeats both the address and the
// MAC of the reply just before it adds none (a camera that answered twice), and neither does one
// without an address at the start, whatever its MAC. Cameras waiting for DHCP all reply 0.0.0.0,
// so the address alone would merge them into one row.
class ReplySequence {
public:
    bool addsRow(const std::string& address, const std::string& mac)
    {
        const bool added = !addressSeen_ ? !address.empty() : address != previousAddress_ || mac != previousMac_;
        addressSeen_ = addressSeen_ || !address.empty();
        previousAddress_ = address;
        previousMac_ = mac;
        return added;
    }

private:
    std::string previousAddress_;
    std::string previousMac_;
    bool addressSeen_ = false;
};
