// The switch between the connect panel and the password panel.
#include "camera/account_panels.h"

#include "app/widgets.h"
#include "utils/i18n.h"

void switch_grid(int mode)
{
    // Any other value returns before a widget changes, so the panels stay as they were.
    if (mode != kAuthenticateMode && mode != kSetPasswordMode && mode != kChangePasswordMode)
        return;
    grid_register->set_visible(mode != kAuthenticateMode);
    grid_authenticate->set_visible(mode == kAuthenticateMode);
    // In connect mode the register panel's Cancel keeps whatever visibility it already had.
    if (mode != kAuthenticateMode)
        button_cancel_register->set_visible(mode == kChangePasswordMode);
    button_change_password->set_label(mode == kSetPasswordMode ? _("Set Password") : _("Change Password"));
}
