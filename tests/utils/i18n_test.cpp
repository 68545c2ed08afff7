// Placeholders filled by number, and texts in the installer's language beside traces in English.
#include <gtest/gtest.h>

#include <string>

#include "camera/password_report.h"
#include "discovery/cell_text.h"
#include "network/dhcp_service.h"
#include "support/test_catalogue.h"
#include "utils/i18n.h"

TEST(Fill, PutsEachArgumentWhereItsNumberStands)
{
    struct Case { std::string pattern, filled; };
    const Case cases[] = {
        {"Port {1} of {2}", "Port 7 of 16"},
        {"{2}: Port {1}", "16: Port 7"},        // a translation may reorder
        {"{1}/{1}", "7/7"},                     // or repeat
        {"{3} {0} {10} {} {x", "{3} {0} {10} {} {x"},  // no such argument: the text stays
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill(c.pattern, "7", "16"), c.filled) << c.pattern;
    // An argument that itself holds a placeholder is not filled again.
    EXPECT_EQ(fill("{1} {2}", "{2}", "x"), "{2} x");
}

class InstallersLanguage : public testing::Test {
protected:
    TestCatalogue catalogue{R"(
msgid "Password successfully set on all {1} camera."
msgid_plural "Password successfully set on all {1} cameras."
msgstr[0] "Passwort auf {1} Kamera gesetzt."
msgstr[1] "Passwort auf allen {1} Kameras gesetzt."

msgid "{1} of {2} camera took the password. Not taken: {3}."
msgid_plural "{1} of {2} cameras took the password. Not taken: {3}."
msgstr[0] "Nicht übernommen: {3}. {1} von {2} Kamera hat es."
msgstr[1] "Nicht übernommen: {3}. {1} von {2} Kameras haben es."

msgid "no answer"
msgstr "keine Antwort"

msgctxt "camera status"
msgid "Need Password"
msgstr "Passwort nötig"

msgid "{1} minute"
msgid_plural "{1} minutes"
msgstr[0] "{1} Minute"
msgstr[1] "{1} Minuten"
)"};
    void SetUp() override { ASSERT_TRUE(catalogue.ready()); }
};

// The screen gets the installer's language, plural and order included; the trace keeps the
// source text whatever the language.
TEST_F(InstallersLanguage, ScreenTranslatedTraceInSourceText)
{
    const std::vector<PasswordReport> allSet = {{"192.168.1.11", PasswordOutcome::FirstPasswordSet},
                                                {"192.168.1.12", PasswordOutcome::FirstPasswordSet}};
    EXPECT_EQ(passwordSummary(allSet, Language::Installer).text, "Passwort auf allen 2 Kameras gesetzt.");
    EXPECT_EQ(passwordSummary(allSet).text, "Password successfully set on all 2 cameras.");

    const std::vector<PasswordReport> oneMissing = {{"192.168.1.11", PasswordOutcome::Changed},
                                                    {"192.168.1.12", PasswordOutcome::NoAnswer}};
    EXPECT_EQ(passwordSummary(oneMissing, Language::Installer).text,
              "Nicht übernommen: 192.168.1.12 (keine Antwort). 1 von 2 Kameras haben es.");
    EXPECT_EQ(passwordSummary(oneMissing).text,
              "1 of 2 cameras took the password. Not taken: 192.168.1.12 (no answer).");

    const DhcpServiceOutcome atLimit{true, 0, true};
    const std::string shown =
        dhcpServiceFailureText(true, atLimit, std::chrono::minutes(5), Language::Installer);
    EXPECT_NE(shown.find("5 Minuten"), std::string::npos) << shown;
    EXPECT_EQ(dhcpServiceFailureText(true, atLimit, std::chrono::minutes(5)),
              "The DHCP server did not start (its command was ended after 5 minutes): see the recorder's log");
}

// The list keeps its English words (decisions and the record read them); only the cell shows
// them translated, and a camera's own text is never looked up.
TEST_F(InstallersLanguage, CellsShowKeptWordsTranslated)
{
    EXPECT_EQ(cellText("Need Password"), "Passwort nötig");
    EXPECT_EQ(cellText("no answer"), "no answer");
    EXPECT_EQ(cellText("4.0.12"), "4.0.12");
}
