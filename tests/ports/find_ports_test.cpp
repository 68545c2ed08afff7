// Which camera is on which port judged from the rounds, and Find Ports' texts.
#include <gtest/gtest.h>

#include "ports/find_ports.h"

namespace {

const std::string A = "02:56:4C:00:00:01", B = "02:56:4C:00:00:02", C = "02:56:4C:00:00:03";
const std::optional<MacSet> kFailed = std::nullopt;  // a round whose request could not be sent

// Rounds as the search sees them: before, then one per port switched off (0, 1, ...).
PortFindings search(const MacSet& before, const std::vector<std::optional<MacSet>>& afterEachPort)
{
    // Entry i of afterEachPort is the round after port i was switched off, and an empty optional
    // stands for a round whose request failed.
    PortSearch run(before);
    for (const std::optional<MacSet>& round : afterEachPort) {
        if (round)
            run.addRound(*round);
        else
            run.addFailedRound();
    }
    return run.findings();
}

}  // namespace

TEST(PortSearch, ACameraIsOnThePortAtWhichItStoppedAnsweringForGoodAndAlone)
{
    struct Case {
        const char* what;
        MacSet before;
        std::vector<std::optional<MacSet>> rounds;
        std::map<std::string, int> ports;
        MacSet unplaced;
    };
    // In the first case, A is missing from round 0 and never returns, so it gets port 0. B answers
    // rounds 0 and 1 and is gone from round 2, so it gets port 2, and C, gone only in round 3,
    // gets port 3. Round 1 matches round 0, so port 1 places nobody.
    const Case cases[] = {
        {"ports 0, 2 and 3; port 1 empty changes nothing",
         {A, B, C}, {MacSet{B, C}, MacSet{B, C}, MacSet{C}, MacSet{}}, {{A, 0}, {B, 2}, {C, 3}}, {}},
        {"A, B, C on ports 0, 1, 2 and every reply of B lost at port 0: A and B vanish together, neither is "
         "named, C is",
         {A, B, C}, {MacSet{C}, MacSet{C}, MacSet{}}, {{C, 2}}, {A, B}},
        {"two cameras behind one port: neither gets it, as a lost reply would look the same",
         {A, B, C}, {MacSet{C}, MacSet{}}, {{C, 1}}, {A, B}},
        {"a failed round after port 1: A found before it, B and C not judged by the silence",
         {A, B, C}, {MacSet{B, C}, kFailed}, {{A, 0}}, {B, C}},
        {"the first round failed", {A, B}, {kFailed}, {}, {A, B}},
        {"A lost at port 0 and back, not on these ports: no port, not port 0",
         {A, B}, {MacSet{B}, MacSet{A, B}, MacSet{A}, MacSet{A}}, {{B, 2}}, {A}},
        {"A lost at port 0, back at port 1, gone at its own port 2: no port",
         {A, B}, {MacSet{B}, MacSet{A, B}, MacSet{B}, MacSet{}}, {{B, 3}}, {A}},
        {"C answers only from the round after port 2: no port, even when it vanishes later",
         {A, B}, {MacSet{B}, MacSet{}, MacSet{C}, MacSet{}}, {{A, 0}, {B, 1}}, {C}},
        {"a camera that never vanished (not on these ports) gets none",
         {A, B}, {MacSet{B}, MacSet{B}}, {{A, 0}}, {B}},
        {"nobody answered before", {}, {MacSet{A}, MacSet{}}, {}, {A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In every case each camera ends up either in ports or in unplaced; a camera that first
        // answers after the rounds began is never placed.
        const PortFindings found = search(c.before, c.rounds);
        EXPECT_EQ(found.ports, c.ports);
        EXPECT_EQ(found.unplaced, c.unplaced);
    }
}

// Each round waits for those that answered every round so far: the camera on the port just
// switched off is among them; one already gone is not, even when it answers again, and after a
// failed round nobody is.
TEST(PortSearch, EachRoundExpectsThoseThatAnsweredEveryRoundBefore)
{
    // Expected starts as the before set and shrinks to its intersection with each round: {A,B,C},
    // then {B,C}, then {C}. A answering again in round two does not bring it back.
    PortSearch run({A, B, C});
    EXPECT_EQ(run.expected(), (MacSet{A, B, C}));
    run.addRound({B, C});
    EXPECT_EQ(run.expected(), (MacSet{B, C}));
    run.addRound({A, C});
    EXPECT_EQ(run.expected(), (MacSet{C}));
    // After a failed round the run can no longer tell who answered throughout, so it expects
    // nobody.
    run.addFailedRound();
    EXPECT_TRUE(run.expected().empty());
}

TEST(NoPortMessage, NamesEachCameraByItsAddressAndMac)
{
    // B has an empty address and C none at all, so the message names both by MAC alone, while A is
    // shown as address followed by MAC in brackets.
    const ReplyAddresses addresses = {{A, "192.168.1.120"}, {B, ""}};
    // An empty set yields an empty string, so no message at all.
    EXPECT_EQ(noPortMessage({}, addresses), "");
    EXPECT_EQ(noPortMessage({A}, addresses), "No port found for 1 camera: 192.168.1.120 (" + A + ")");
    EXPECT_EQ(noPortMessage({A, B, C}, addresses),
              "No port found for 3 cameras: 192.168.1.120 (" + A + "), " + B + ", " + C);
}

TEST(PortLabel, NumberedFromOneAsOnTheBackPanel)
{
    // Index 15 of a 16-port switch is labelled "16".
    EXPECT_EQ(portLabel(0), "1");
    EXPECT_EQ(portLabel(15), "16");
    EXPECT_EQ(portProgressText(6, 16), "Port 7 of 16");
    EXPECT_EQ(portProgressText(0, 16), "Port 1 of 16");
}

TEST(CamerasBack, EveryCameraOfBeforeAnswersAgainWithAnAddressUnlessItHadNone)
{
    const ReplyAddresses before = {{A, "192.168.1.120"}, {B, "0.0.0.0"}};
    struct Case {
        const char* what;
        ReplyAddresses now;
        bool back;
    };
    const Case cases[] = {
        {"both again", {{A, "192.168.1.120"}, {B, "0.0.0.0"}}, true},
        {"A still waiting for DHCP", {{A, "0.0.0.0"}, {B, "0.0.0.0"}}, false},
        {"A with another lease", {{A, "192.168.1.121"}, {B, "192.168.1.122"}}, true},
        {"B missing", {{A, "192.168.1.120"}, {C, "192.168.1.64"}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camerasBack(before, c.now), c.back) << c.what;
    // macsOf keeps only the MACs of a reply map.
    EXPECT_EQ(macsOf(before), (MacSet{A, B}));
}
