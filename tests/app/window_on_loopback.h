// The main window shown with the program's handlers connected, its cameras on a loopback.
// The cameras are stood in for by test servers on a loopback network of the test's own.
#pragma once

#include "app/gui_fixture.h"
#include "app/handlers.h"
#include "camera/canned_http_server.h"
#include "network/NetworkConfig.h"

class WindowOnLoopback : public GuiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loopback_.ready()) << "needs root";
        GuiTest::SetUp();
        connect_handlers(nc_);
        window_main->show();
        ASSERT_TRUE(run_until([] { return window_main->get_mapped(); }));
    }
    void TearDown() override { window_main->hide(); }

private:
    PrivateLoopback loopback_;
    NetworkConfig nc_{"eth1", "eth0"};
};
