// What the camera list says about the cameras' passwords when the installer leaves.
// It tells which camera has a login of the installer's, and which is still open. Judged from the
// rows alone; no camera is asked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "record/installation_record.h"

struct CameraSummary {
    std::string headline;                // how many cameras, how many with a password of their own
    std::vector<std::string> openLines;  // one per open camera, in list order, then "and N more"
    std::string allClosed;               // with cameras and none open; empty otherwise
    std::string addressing;              // how many have a fixed address, and each left on DHCP
};

// The cameras left on DHCP named one by one, at most this many, then "and N more".
inline constexpr std::size_t kDhcpCamerasNamed = 16;

// The final page's summary of the rows as the record reads them, with at most `maxLines`
// camera lines.
CameraSummary cameraSummary(const std::vector<RecordCamera>& cameras, std::size_t maxLines);
