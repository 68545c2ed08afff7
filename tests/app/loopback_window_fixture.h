// Window tests whose cameras are servers of the test's own: the whole window, every handler
// connected as at start-up, on a loopback of the test's own that stands for the camera network.
#pragma once

#include "app/gui_fixture.h"
#include "app/handlers.h"
#include "app/widgets.h"
#include "camera/canned_http_server.h"
#include "network/NetworkConfig.h"

class LoopbackWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loopback_.ready()) << "needs root";
        GuiTest::SetUp();
        connect_handlers(nc_);
        window_main->show();
        run_until([] { return window_main->get_mapped(); });
    }
    void TearDown() override { window_main->hide(); }

private:
    PrivateLoopback loopback_;
    NetworkConfig nc_{"eth1", "eth0"};
};
