// The camera page's message when a DHCP service command failed or had to be ended.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "network/dhcp_service.h"

using namespace std::chrono_literals;

// What the camera page says after the service commands: nothing when both succeeded, else which
// way the server failed and why.
TEST(DhcpServiceFailureText, NamesTheDirectionAndTheStatusOrTheLimit)
{
    struct Case {
        bool serve;
        DhcpServiceOutcome outcome;
        std::chrono::milliseconds limit;
        std::string text;
    };
    const Case cases[] = {
        {true, {}, kServiceCommandLimit, ""},
        {false, {}, kServiceCommandLimit, ""},
        {true, {true, 1, false}, kServiceCommandLimit,
         "The DHCP server did not start (status 1): see the recorder's log"},
        {false, {true, 127, false}, kServiceCommandLimit,
         "The DHCP server did not stop (status 127): see the recorder's log"},
        {true, {true, 143, true}, kServiceCommandLimit,
         "The DHCP server did not start (its command was ended after 5 minutes): see the recorder's log"},
        {false, {true, 0, true}, 1min, "The DHCP server did not stop (its command was ended after 1 minute): see the recorder's log"},
        {true, {true, 137, true}, 2s, "The DHCP server did not start (its command was ended after 2 seconds): see the recorder's log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dhcpServiceFailureText(c.serve, c.outcome, c.limit), c.text);
    }
}
