// Which of the camera page's two account panels shows.
// It is the connect panel, or the password panel in its first-password or change-password mode.
#pragma once

enum PanelMode {
    kAuthenticateMode = 0,    // connect controls
    kSetPasswordMode = 1,     // first password of a factory-new camera, no Cancel
    kChangePasswordMode = 2,  // new password for a connected camera, with Cancel
};

// Shows the panel of the mode; any other value changes nothing.
void switch_grid(int mode);
