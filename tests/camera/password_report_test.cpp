// What each camera made of a new password, and the one message that reports every camera.
// Each outcome is judged from the camera's answers; the message covers every selected camera.
#include <gtest/gtest.h>

#include "camera/password_report.h"
#include "camera/password_rules.h"

namespace {

const CameraNetwork kNetwork{"eth1", "192.168.1.1", "255.255.255.0"};

const corvexPacket kNone{};                         // a transfer that got no answer
const corvexPacket kViewed{"IPv4Type=DHCP\n", 200};  // the interface view, credentials accepted
const corvexPacket kLoginRefused{"", 401};
// The state view's answer separates the two login-refused cases. Factory-new leads to setting a
// first password, while Initialized=True means the stored login went stale.
const corvexPacket kFactoryNew{"Initialized=False", 200};
const corvexPacket kInitialised{"Initialized=True", 200};
const corvexPacket kOk{"OK", 200};
// This differs from kOk only by its line end, and the case expects Refused, so only the exact body
// "OK" counts as accepted.
const corvexPacket kOkWithLineEnd{"OK\n", 200};
const corvexPacket kBadRequest{"Error=InvalidIndex", 400};
const corvexPacket kForbidden{"", 403};

// `answers` lists the replies in the order the requests went out. An empty `outcome` means
// passwordOutcome reports none.
struct OutcomeCase {
    const char* name;
    const char* address;
    std::vector<corvexPacket> answers;
    std::optional<PasswordOutcome> outcome;
};

// Makes gtest print the case name instead of the struct's bytes in failure messages.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// Each row reads as login reply, then factory state, then the change reply. For example,
// {kLoginRefused, kInitialised} ends at StaleLogin with no third answer, and {kNone} stops at
// NoAnswer after the first request.
const OutcomeCase kOutcomes[] = {
    {"ChangeAccepted", "192.168.1.20", {kViewed, kInitialised, kOk}, PasswordOutcome::Changed},
    {"ChangeRefused", "192.168.1.20", {kViewed, kInitialised, kBadRequest}, PasswordOutcome::Refused},
    {"OkWithALineEndIsARefusal", "192.168.1.20", {kViewed, kInitialised, kOkWithLineEnd}, PasswordOutcome::Refused},
    {"FirstPasswordTaken", "192.168.1.20", {kLoginRefused, kFactoryNew, kOk}, PasswordOutcome::FirstPasswordSet},
    {"FirstPasswordRefused", "192.168.1.20", {kLoginRefused, kFactoryNew, kForbidden}, PasswordOutcome::Refused},
    {"StaleLogin", "192.168.1.20", {kLoginRefused, kInitialised}, PasswordOutcome::StaleLogin},
    {"NoAnswerToTheFirstRequest", "192.168.1.20", {kNone}, PasswordOutcome::NoAnswer},
    {"NoAnswerToTheChange", "192.168.1.20", {kViewed, kInitialised, kNone}, PasswordOutcome::NoAnswer},
    // Its requests were never sent: empty answers, but the reason is where it is.
    {"OtherNetwork", "10.1.1.50", {kNone, kNone}, PasswordOutcome::NotOnCameraNetwork},
    {"NoAddressYet", "0.0.0.0", {kNone, kNone}, PasswordOutcome::NotOnCameraNetwork},
    // The typed entries were refused before anything was sent: their own message tells.
    {"EntriesRefusedOnAConnectedCamera", "192.168.1.20", {kViewed, kInitialised}, std::nullopt},
    {"EntriesRefusedOnAFactoryNewCamera", "192.168.1.20", {kLoginRefused, kFactoryNew}, std::nullopt},
};

class PasswordOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(PasswordOutcomeTest, JudgedFromTheAnswers)
{
    // The optionals are compared whole, so an outcome where none is expected, or none where one is
    // expected, fails the case.
    EXPECT_EQ(passwordOutcome(GetParam().address, GetParam().answers, kNetwork), GetParam().outcome);
}

// Each instance is named after its case, so the names must stay unique and be valid test
// identifiers.
INSTANTIATE_TEST_SUITE_P(Answers, PasswordOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

struct SummaryCase {
    const char* name;
    std::vector<PasswordReport> reports;
    const char* text;
    // True when the summary is expected to report a failure.
    bool failed;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

// Rows show the expected counting. For LastOfThreeTookIt, 1 of 3 took the password, the two others
// are listed in report order with their reasons, and `failed` stays true despite the last success.
// A single refusal expects kPasswordNotAccepted instead of the count form, and Cancelled counts as
// not taken.
const SummaryCase kSummaries[] = {
    {"NothingSelected", {}, "", false},
    {"OneChanged", {{"192.168.1.20", PasswordOutcome::Changed}}, "Password successfully changed.", false},
    {"OneFirstPassword", {{"192.168.1.20", PasswordOutcome::FirstPasswordSet}}, "Password successfully set.", false},
    {"AllOfSeveral",
     {{"192.168.1.20", PasswordOutcome::Changed}, {"192.168.1.21", PasswordOutcome::FirstPasswordSet},
      {"192.168.1.22", PasswordOutcome::Changed}},
     "Password successfully changed on all 3 cameras.", false},
    {"AllFirstPasswords",
     {{"192.168.1.20", PasswordOutcome::FirstPasswordSet}, {"192.168.1.21", PasswordOutcome::FirstPasswordSet}},
     "Password successfully set on all 2 cameras.", false},
    {"OneRefused", {{"192.168.1.20", PasswordOutcome::Refused}}, kPasswordNotAccepted, true},
    {"OneUnanswered", {{"192.168.1.20", PasswordOutcome::NoAnswer}},
     "0 of 1 camera took the password. Not taken: 192.168.1.20 (no answer).", true},
    // The last camera's success does not hide the others.
    {"LastOfThreeTookIt",
     {{"192.168.1.20", PasswordOutcome::NoAnswer}, {"192.168.1.21", PasswordOutcome::Refused},
      {"192.168.1.22", PasswordOutcome::Changed}},
     "1 of 3 cameras took the password. Not taken: 192.168.1.20 (no answer), 192.168.1.21 (refused).", true},
    {"EveryReason",
     {{"192.168.1.20", PasswordOutcome::StaleLogin}, {"10.1.1.50", PasswordOutcome::NotOnCameraNetwork},
      {"192.168.1.22", PasswordOutcome::Cancelled}, {"192.168.1.23", PasswordOutcome::FirstPasswordSet}},
     "1 of 4 cameras took the password. Not taken: 192.168.1.20 (login no longer accepted), 10.1.1.50 (not on "
     "the camera network), 192.168.1.22 (cancelled, no answer).",
     true},
};

class PasswordSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(PasswordSummaryTest, SaysHowManyTookItAndWhichDidNotAndWhy)
{
    const PasswordSummary summary = passwordSummary(GetParam().reports);
    // Both the text and the failed flag are checked, so a correct message with the wrong flag
    // still fails.
    EXPECT_EQ(summary.text, GetParam().text);
    EXPECT_EQ(summary.failed, GetParam().failed);
}

INSTANTIATE_TEST_SUITE_P(Reports, PasswordSummaryTest, ::testing::ValuesIn(kSummaries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
