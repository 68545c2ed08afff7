// The summary of the camera list when the installer leaves: judged from the rows alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/camera_summary.h"

namespace {

// A row as the record reads it: the login judged, then left out.
RecordCamera row(int number, const std::string& status, const std::string& user = "",
                 const std::string& password = "", const std::string& address = "", const std::string& port = "")
{
    // Builds the row the summary functions read; user and password are passed to passwordState and
    // then dropped, so every test below sees a camera's login only through the state stored here.
    RecordCamera camera;
    camera.number = std::to_string(number);
    camera.status = status;
    camera.passwordState = passwordState(status, user, password);
    camera.address = address.empty() ? "192.168.1." + std::to_string(100 + number) : address;
    camera.port = port;
    // For numbers 1 to 9 this gives MACs such as 02:00:00:00:00:09, which the No Address case
    // expects in its line in place of an address.
    camera.mac = "02:00:00:00:00:0" + std::to_string(number);
    return camera;
}

}  // namespace

// What a row's status and login say of the camera's password, and the line an open one gets.
TEST(CameraSummary, EachRowStateGivesItsPasswordStateAndLine)
{
    // Each case pairs one row with its expected state word and its expected open line, and judges
    // it on its own as a one-camera list.
    struct Case {
        const char* name;
        RecordCamera camera;
        const char* state;
        const char* line;  // empty: not open
    };
    // The user match is case-sensitive: only the exact pairing of admin with the factory password
    // counts as factory, while Admin or another user counts as own. The state is unknown whenever
    // the camera was not reached, even if a login is kept.
    const Case cases[] = {
        {"factory login", row(1, "Connected", "admin", "7395", "", "6"), "factory",
         "Camera 1, 192.168.1.101, port 6: still on the factory login"},
        {"own password", row(2, "Connected", "admin", "Own-Pass-4711"), "own", ""},
        {"another user", row(3, "Connected", "operator", "7395"), "own", ""},
        {"factory password, user in capitals", row(4, "Connected", "Admin", "7395"), "own", ""},
        {"factory-new", row(5, "Need Password", "", "", "", "16"), "not set",
         "Camera 5, 192.168.1.105, port 16: Need Password, factory-new without a password"},
        // The row keeps an old login until a Connect succeeds: not connected says nothing of it.
        {"not connected with the factory login kept", row(6, "Not Connected", "admin", "7395"), "unknown",
         "Camera 6, 192.168.1.106: Not Connected, login not confirmed"},
        {"not connected", row(7, "Not Connected"), "unknown",
         "Camera 7, 192.168.1.107: Not Connected, login not confirmed"},
        {"other network", row(8, "Other Network", "", "", "10.0.0.8"), "unknown",
         "Camera 8, 10.0.0.8: Other Network, not reached"},
        {"no address", row(9, "No Address", "", "", "0.0.0.0"), "unknown",
         "Camera 9, MAC 02:00:00:00:00:09: No Address, not reached"},
        {"no status", row(2, ""), "unknown", "Camera 2, 192.168.1.102: Not Connected, login not confirmed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(passwordStateText(c.camera.passwordState), c.state);
        // A limit of seven is more than one camera can fill, so the limit never cuts the single
        // expected line.
        const CameraSummary summary = cameraSummary({c.camera}, 7);
        const std::vector<std::string> lines =
            *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
        EXPECT_EQ(summary.openLines, lines);
        // The all-closed sentence and the open lines exclude each other: one is empty exactly when
        // the other is not.
        EXPECT_EQ(summary.allClosed.empty(), !lines.empty());
    }
}

TEST(CameraSummary, HeadlineCountsCamerasAndOwnPasswords)
{
    const RecordCamera own = row(1, "Connected", "admin", "Own-Pass-4711");
    // Need Password with no login gives the not set state, so this camera counts as open and has
    // no password of its own.
    const RecordCamera open = row(2, "Need Password");
    struct Case {
        std::vector<RecordCamera> cameras;
        const char* headline;
        const char* allClosed;
    };
    // The closing sentence is expected only when there is at least one camera and every one is
    // own; an empty list gets no sentence.
    const char* closed = "Every camera has a password of its own: none is left open.";
    // Singular and plural both follow the count: 1 camera with 1 own, but 2 cameras with a
    // password of their own.
    const Case cases[] = {
        {{}, "No camera was found.", ""},
        {{open}, "1 camera, none with a password of its own.", ""},
        {{own}, "1 camera, 1 with a password of its own.", closed},
        {{own, open, open}, "3 cameras, 1 with a password of its own.", ""},
        {{own, own}, "2 cameras, 2 with a password of their own.", closed},
    };
    for (const Case& c : cases) {
        const CameraSummary summary = cameraSummary(c.cameras, 7);
        EXPECT_EQ(summary.headline, c.headline);
        EXPECT_EQ(summary.allClosed, c.allClosed) << c.headline;
    }
}

// The open cameras in list order, own ones skipped; when not all fit, the last line counts the rest.
TEST(CameraSummary, OpenLinesStopAtTheLimitWithHowManyMore)
{
    std::vector<RecordCamera> cameras;
    // Even numbers get an own password and odd numbers are left at Need Password.
    for (int i = 1; i <= 5; ++i)
        cameras.push_back(i % 2 == 0 ? row(i, "Connected", "admin", "Own-" + std::to_string(i))
                                     : row(i, "Need Password"));
    // Cameras 1, 3 and 5 are open.
    struct Case {
        std::size_t maxLines;
        std::vector<std::string> firstWords;
    };
    // The count line uses one of the limit's slots: with a limit of 2 there is room for Camera 1
    // and then and 2 more, with a limit of 1 only for and 3 more. A limit of 3 holds all three
    // cameras, so no count line is needed.
    const Case cases[] = {
        {7, {"Camera 1,", "Camera 3,", "Camera 5,"}},
        {3, {"Camera 1,", "Camera 3,", "Camera 5,"}},
        {2, {"Camera 1,", "and 2 more"}},
        {1, {"and 3 more"}},
    };
    for (const Case& c : cases) {
        const CameraSummary summary = cameraSummary(cameras, c.maxLines);
        ASSERT_EQ(summary.openLines.size(), c.firstWords.size()) << c.maxLines;
        for (std::size_t i = 0; i < c.firstWords.size(); ++i)
            EXPECT_EQ(summary.openLines[i].rfind(c.firstWords[i], 0), 0u) << summary.openLines[i];
    }
}

TEST(PasswordCounts, CountOwnAndEachKindOfOpen)
{
    using S = PasswordState;
    struct Case {
        std::vector<PasswordState> states;
        std::size_t own, factory, notSet, unknown, open;
    };
    // Open is every camera without an own password; in the mixed case that is 1 factory plus 1 not
    // set plus 2 unknown, which gives 4.
    const Case cases[] = {
        {{}, 0, 0, 0, 0, 0},
        {{S::Own, S::Own}, 2, 0, 0, 0, 0},
        {{S::Own, S::Factory, S::NotSet, S::Unknown, S::Unknown}, 1, 1, 1, 2, 4},
    };
    for (const Case& c : cases) {
        const PasswordCounts counts = countPasswords(c.states);
        EXPECT_EQ(counts.cameras, c.states.size());
        EXPECT_EQ(counts.own, c.own);
        EXPECT_EQ(counts.factory, c.factory);
        EXPECT_EQ(counts.notSet, c.notSet);
        EXPECT_EQ(counts.unknown, c.unknown);
        EXPECT_EQ(counts.open(), c.open);
    }
}

// How many cameras have a fixed address, and each left on DHCP by its number and port.
TEST(CameraSummary, AddressingNamesEachCameraLeftOnDhcp)
{
    // Starts from a connected row and overrides only mode and port, so only the addressing
    // sentence changes between cases.
    auto camera = [](int number, const char* mode, const char* port) {
        RecordCamera c = row(number, "Connected");
        c.mode = mode;
        c.port = port;
        return c;
    };
    struct Case {
        std::vector<RecordCamera> cameras;
        const char* addressing;
    };
    // A camera with no port is named without the port brackets, as with Camera 4. One camera gets
    // its own wording, and zero fixed among one keeps the singular verb.
    const Case cases[] = {
        {{}, ""},
        {{camera(1, "Static", "1")}, "The camera has a fixed address."},
        {{camera(1, "Static", "1"), camera(2, "Static", "")}, "All 2 cameras have a fixed address."},
        {{camera(1, "Static", "1"), camera(2, "DHCP", "6"), camera(3, "Static", "10"), camera(4, "DHCP", "")},
         "2 of 4 cameras have a fixed address. Left on DHCP: Camera 2 (port 6), Camera 4."},
        {{camera(1, "DHCP", "3")}, "0 of 1 camera has a fixed address. Left on DHCP: Camera 1 (port 3)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cameraSummary(c.cameras, 7).addressing, c.addressing);

    std::vector<RecordCamera> many;
    // Twenty DHCP cameras with no ports, which is more than the DHCP list names.
    for (int i = 1; i <= 20; ++i)
        many.push_back(camera(i, "DHCP", ""));
    // The list names cameras 1 to 16 and then counts the other 4, so 16 + 4 = 20. It is not held
    // to the limit of seven that applies to open lines.
    const std::string text = cameraSummary(many, 7).addressing;
    EXPECT_NE(text.find("Camera 16 and 4 more."), std::string::npos) << text;
    EXPECT_EQ(text.find("Camera 17"), std::string::npos) << text;
}
