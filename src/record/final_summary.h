// The final page's summary of the camera list.
// It says how many cameras, how many with a password of their own, how many have a fixed
// address, and in red each camera still open.
#pragma once

#include <cstddef>

// The red camera lines that fit the final page at the recorder's 1024x600, "and N more" included.
inline constexpr std::size_t kSummaryLines = 7;

// Fills the summary from the camera list as it stands; asks no camera.
void show_camera_summary();
