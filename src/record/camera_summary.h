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
};

// The final page's summary of the rows as the record reads them, with at most `maxLines`
// camera lines.
CameraSummary cameraSummary(const std::vector<RecordCamera>& cameras, std::size_t maxLines);
