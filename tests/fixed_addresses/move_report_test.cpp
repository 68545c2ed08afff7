// What each camera made of its fixed address, judged from its answers.
// Also the confirmation at the new address, and the one report over every camera.
#include <gtest/gtest.h>

#include "fixed_addresses/move_report.h"

namespace {

// Packets are a body and a status. kNone stands in the answer lists wherever a request got no
// answer. A login refusal is 401 with an empty body.
const corvexPacket kNone{};
const corvexPacket kOk{"OK\n", 200};
const corvexPacket kNotPermitted{"Error=NotPermitted\n", 400};
const corvexPacket kLoginRefused{"", 401};

// Answers follow the order sent: the DNS server first when one is set, then the address. answered
// tells whether the last request was answered, and cancelled whether the move was cancelled.
struct OutcomeCase {
    const char* name;
    std::vector<corvexPacket> answers;
    bool answered;
    bool cancelled;
    MoveOutcome outcome;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// Only the address answer is judged, so a 400 to the DNS server still counts as Moved. A 401
// counts as Refused. Without an answer the outcome is NoAnswer, or Cancelled if cancelled. An
// answer that came before the cancel still counts as Moved.
const OutcomeCase kOutcomes[] = {
    {"DnsThenAddressTaken", {kOk, kOk}, true, false, MoveOutcome::Moved},
    {"AddressAloneTaken", {kOk}, true, false, MoveOutcome::Moved},
    // The DNS server's answer is not judged; the address's is.
    {"DnsRefusedAddressTaken", {kNotPermitted, kOk}, true, false, MoveOutcome::Moved},
    {"AddressRefused", {kOk, kNotPermitted}, true, false, MoveOutcome::Refused},
    {"LoginNoLongerAccepted", {kLoginRefused, kLoginRefused}, true, false, MoveOutcome::Refused},
    {"NoAnswerToTheDnsServer", {kNone}, false, false, MoveOutcome::NoAnswer},
    {"NoAnswerToTheAddress", {kOk, kNone}, false, false, MoveOutcome::NoAnswer},
    {"CancelledBeforeTheAddressAnswered", {kOk}, false, true, MoveOutcome::Cancelled},
    {"AnsweredBeforeTheCancel", {kOk, kOk}, true, true, MoveOutcome::Moved},
};

class MoveOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(MoveOutcomeTest, TheAddressAnswerDecides)
{
    const OutcomeCase& c = GetParam();
    EXPECT_EQ(moveOutcome(c.answers, c.answered, c.cancelled), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Answers, MoveOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoveReportTest, OnlyTheNewAddressNamedWithTheLoginConfirms)
{
    const std::string view = "IPv4Type=Manual\nIPv4Address=192.168.1.16\nIPv4PrefixLength=24\n";
    EXPECT_TRUE(confirmsAddress({view, 200}, "192.168.1.16"));
    EXPECT_FALSE(confirmsAddress({view, 200}, "192.168.1.1"));
    EXPECT_FALSE(confirmsAddress({view, 401}, "192.168.1.16"));
    EXPECT_FALSE(confirmsAddress({"IPv4Address=192.168.1.160\n", 200}, "192.168.1.16"));
    EXPECT_FALSE(confirmsAddress({"IPv4Type=Manual\n", 200}, "192.168.1.16"));
    EXPECT_FALSE(confirmsAddress(kNone, "192.168.1.16"));
}

struct SummaryCase {
    const char* name;
    std::vector<MoveReport> reports;
    const char* text;
    bool failed;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

// Both Moved and Confirmed count as taken. An empty list gives empty text and no failure. "camera"
// and "its" are singular for one camera. Refused shows its status, and failed is set as soon as
// any camera did not take its address.
const SummaryCase kSummaries[] = {
    {"Nothing", {}, "", false},
    {"One", {{"192.168.1.105", "192.168.1.16", MoveOutcome::Confirmed}}, "Fixed address set on 1 camera.", false},
    {"AllConfirmedOrCancelledAfterMoving",
     {{"192.168.1.105", "192.168.1.16", MoveOutcome::Confirmed},
      {"192.168.1.106", "192.168.1.11", MoveOutcome::Moved}},
     "Fixed address set on all 2 cameras.", false},
    {"EveryReason",
     {{"192.168.1.101", "192.168.1.11", MoveOutcome::Confirmed},
      {"192.168.1.102", "192.168.1.12", MoveOutcome::Refused, 400},
      {"192.168.1.103", "192.168.1.13", MoveOutcome::NoAnswer},
      {"192.168.1.104", "192.168.1.14", MoveOutcome::Cancelled},
      {"192.168.1.105", "192.168.1.15", MoveOutcome::NotSent},
      {"192.168.1.106", "192.168.1.16", MoveOutcome::NotConfirmed}},
     "1 of 6 cameras took their fixed address. Not taken: 192.168.1.102 (refused, status 400), 192.168.1.103 "
     "(no answer), 192.168.1.104 (cancelled, outcome unknown: it may have moved), 192.168.1.105 (not sent), "
     "192.168.1.106 (not confirmed at its new address).",
     true},
    {"OneRefused", {{"192.168.1.102", "192.168.1.12", MoveOutcome::Refused, 400}},
     "0 of 1 camera took its fixed address. Not taken: 192.168.1.102 (refused, status 400).", true},
};

class MoveSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(MoveSummaryTest, NamesEachCameraThatDidNotTakeItsAddress)
{
    const MoveSummary summary = moveSummary(GetParam().reports);
    EXPECT_EQ(summary.text, GetParam().text);
    EXPECT_EQ(summary.failed, GetParam().failed);
}

INSTANTIATE_TEST_SUITE_P(Reports, MoveSummaryTest, ::testing::ValuesIn(kSummaries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
