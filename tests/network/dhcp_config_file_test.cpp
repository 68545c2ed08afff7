// The configuration file's text, the reader's rules for one line, and replacing the file.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <glibmm/main.h>

#include "dhcp_file_text.h"
#include "dhcpd_check.h"
#include "file_owner.h"
#include "network/dhcp_config_file.h"
#include "support/stdout_capture.h"

namespace {

// Camera interface 192.168.1.1/24, 16 clients, 48 hours, pool .100 to .200, two DNS servers.
DhcpSettings workedExample()
{
    // The settings whose formatted text is kWorkedExampleText; the other tests change a few fields
    // from here. cameraAddress and shownCameraAddress are set alike; the cases below show the
    // subnet line follows the shown address and the mask.
    DhcpSettings settings;
    settings.users = 16;
    settings.leaseHours = 48;
    settings.startIp = "192.168.1.100";
    settings.endIp = "192.168.1.200";
    settings.primaryDns = "8.8.8.8";
    settings.secondaryDns = "8.8.4.4";
    settings.cameraAddress = "192.168.1.1";
    settings.cameraNetmask = "255.255.255.0";
    settings.shownCameraAddress = "192.168.1.1";
    return settings;
}

// The generated text must equal the stored text byte for byte and also pass dhcpdCheckText with
// status 0; on failure the checker's output is printed.
TEST(DhcpConfigText, WorkedExampleByteForByteAndAcceptedByDhcpd)
{
    const std::string text = formatDhcpConfig(workedExample());
    EXPECT_EQ(text, kWorkedExampleText);
    const DhcpdVerdict verdict = dhcpdCheckText(text);
    EXPECT_EQ(verdict.status, 0) << verdict.output;
}

// change edits a copy of the worked example; lines holds only the lines that must differ, and
// every other line of the 12 must equal the worked example's. dhcpdAccepts is false for texts that
// are not expected to pass the checker, which then is not run.
struct TextCase {
    const char* name;
    void (*change)(DhcpSettings&);
    std::map<int, std::string> lines;  // line number (from 1) and its expected text
    bool dhcpdAccepts;
};

const TextCase kTextCases[] = {
    {"SpinValuesTruncatedNotRounded",
     [](DhcpSettings& s) { s.users = 16.9; s.leaseHours = 48.9; },
     {{2, "  lease limit 16;"}, {6, "default-lease-time 172800;"}, {7, "max-lease-time 172800;"}},
     true},
    {"InvalidDnsServersCountAsNone",
     [](DhcpSettings& s) { s.primaryDns = "8.8.8"; s.secondaryDns = " "; },
     {{11, "  option domain-name-servers 0.0.0.0;"}}, true},
    {"OnlySecondaryDnsServer", [](DhcpSettings& s) { s.primaryDns = ""; },
     {{11, "  option domain-name-servers 0.0.0.0, 8.8.4.4;"}}, true},
    // The subnet statement is the camera interface's own network; with its class's mask that
    // is the classful network, as always.
    {"ClassBNetworkWithItsClassMask",
     [](DhcpSettings& s) {
         s.cameraAddress = s.shownCameraAddress = "172.16.5.1";
         s.cameraNetmask = "255.255.0.0";
         s.startIp = "172.16.5.100";
         s.endIp = "172.16.5.200";
     },
     {{8, "subnet 172.16.0.0 netmask 255.255.0.0 {"}, {9, "  range 172.16.5.100 172.16.5.200;"},
      {10, "  option subnet-mask 255.255.0.0;"}},
     true},
    {"ClassBAddressOnANarrowerNetwork",
     [](DhcpSettings& s) {
         s.cameraAddress = s.shownCameraAddress = "172.16.5.1";
         s.startIp = "172.16.5.100";
         s.endIp = "172.16.5.200";
     },
     {{8, "subnet 172.16.5.0 netmask 255.255.255.0 {"}, {9, "  range 172.16.5.100 172.16.5.200;"}},
     true},
    {"ClassAAddressOnANarrowerNetwork",
     [](DhcpSettings& s) {
         s.cameraAddress = s.shownCameraAddress = "10.1.2.1";
         s.startIp = "10.1.2.100";
         s.endIp = "10.1.2.200";
     },
     {{8, "subnet 10.1.2.0 netmask 255.255.255.0 {"}, {9, "  range 10.1.2.100 10.1.2.200;"}},
     true},
    {"ClassCAddressOnAWiderNetwork",
     [](DhcpSettings& s) {
         s.cameraNetmask = "255.255.254.0";
         s.startIp = "192.168.0.10";
         s.endIp = "192.168.1.200";
     },
     {{8, "subnet 192.168.0.0 netmask 255.255.254.0 {"}, {9, "  range 192.168.0.10 192.168.1.200;"},
      {10, "  option subnet-mask 255.255.254.0;"}},
     true},
    // Without the interface's netmask the statement falls back to the classful network.
    {"NetmaskUnknownGivesTheClassfulNetwork", [](DhcpSettings& s) { s.cameraNetmask = ""; },
     {{10, "  option subnet-mask ;"}}, false},
    {"ShownAddressNotAnAddressLeavesTheSubnetOut",
     [](DhcpSettings& s) { s.shownCameraAddress = "none"; },
     {{8, "subnet  netmask 255.255.255.0 {"}}, false},
    {"ZeroClientsAndZeroHours", [](DhcpSettings& s) { s.users = 0; s.leaseHours = 0; },
     {{2, "  lease limit 0;"}, {6, "default-lease-time 0;"}, {7, "max-lease-time 0;"}}, true},
};

// Lets the test framework print a case by its name instead of its raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class DhcpConfigTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DhcpConfigTextTest, LinesDifferFromTheWorkedExampleOnlyAsExpected)
{
    DhcpSettings settings = workedExample();
    GetParam().change(settings);
    const std::string text = formatDhcpConfig(settings);

    // Both texts are split with linesOf, so the comparison is line by line and a failure names the
    // line number.
    const std::vector<std::string> expected = linesOf(kWorkedExampleText);
    const std::vector<std::string> actual = linesOf(text);
    // An ASSERT, not an EXPECT, because the loop indexes actual up to element 11 and must not run
    // on a shorter vector.
    ASSERT_EQ(actual.size(), 12u);
    for (int number = 1; number <= 12; ++number) {
        const auto changed = GetParam().lines.find(number);
        EXPECT_EQ(actual[number - 1],
                  changed != GetParam().lines.end() ? changed->second : expected[number - 1])
            << "line " << number;
    }
    // Only cases marked as accepted are passed to the checker; the others are compared line by
    // line only.
    if (GetParam().dhcpdAccepts) {
        const DhcpdVerdict verdict = dhcpdCheckText(text);
        EXPECT_EQ(verdict.status, 0) << verdict.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, DhcpConfigTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DhcpConfigText, CameraInterfaceWithoutAddressThrowsBeforeAnythingIsWritten)
{
    DhcpSettings settings = workedExample();
    settings.cameraAddress = "";
    settings.shownCameraAddress = "0.0.0.0";
    EXPECT_THROW(formatDhcpConfig(settings), std::invalid_argument);
}

// One line for readDhcpLine, the four values it must set, and an optional text that must appear on
// stdout.
struct LineCase {
    const char* name;
    const char* line;
    DhcpLineValues expected;
    const char* trace;  // a line the reader must trace, or nullptr
};

// Each helper sets one field and leaves the rest as a default-constructed DhcpLineValues has them,
// which the test compares against too.
DhcpLineValues lease(double hours) { DhcpLineValues v; v.leaseHours = hours; return v; }
DhcpLineValues users(double count) { DhcpLineValues v; v.users = count; return v; }
DhcpLineValues dns(std::optional<std::string> primary, std::optional<std::string> secondary)
{
    DhcpLineValues v;
    v.primaryDns = std::move(primary);
    v.secondaryDns = std::move(secondary);
    return v;
}

// The expectations encode the reader's rules. A lease of 600 s or 172800 s (48 h) becomes 120
// hours, while 864000 s (240 h) stays 240. A limit of 16 becomes 50, while 80 and 500 stay. Only
// default-lease-time and "lease limit" are read; a line is skipped as a comment only when '#' is
// its first character. With three servers, the middle one keeps its comma and is not taken, so the
// third becomes the secondary.
const LineCase kLineCases[] = {
    {"LeaseBelowTheFloor", "default-lease-time 600;", lease(120), "DEFAULT LEASE TIME: 600"},
    {"LeaseWrittenByTheWizard", "default-lease-time 172800;", lease(120), nullptr},
    {"LeaseAboveTheFloor", "default-lease-time 864000;", lease(240), nullptr},
    {"LeaseNotANumber", "default-lease-time abc;", {}, "Could not convert DHCP string to double"},
    {"LeaseTooLargeForADouble", "default-lease-time 1e999;", {},
     "Could not convert DHCP string to double"},
    {"MaxLeaseNotRead", "max-lease-time 7200;", {}, nullptr},
    {"UsersAboveTheFloor", "  lease limit 80;", users(80), "DEFAULT USER COUNT 80"},
    {"UsersBelowTheFloor", "  lease limit 16;", users(50), nullptr},
    {"UsersFloorIsNoCeiling", "  lease limit 500;", users(500), nullptr},
    {"LimitAsSecondWordNotRead", "limit 80;", {}, nullptr},
    {"UsersNotANumber", "  lease limit many;", {}, "Could not convert DHCP string to double"},
    {"IndentedCommentIsRead", "  # default-lease-time 7200;", lease(120), nullptr},
    {"CommentSkipped", "# default-lease-time 7200;", {}, nullptr},
    {"EmptyLineSkipped", "", {}, nullptr},
    {"PoolRecognisedNotShown", "  range 192.168.1.100 192.168.1.200;", {}, "end: 192.168.1.200;"},
    {"TwoDnsServers", "  option domain-name-servers 8.8.8.8, 8.8.4.4;", dns("8.8.8.8", "8.8.4.4"),
     "dns: 8.8.8.8"},
    {"OneDnsServer", "  option domain-name-servers 8.8.8.8;", dns("8.8.8.8", std::nullopt),
     "dns: 8.8.8.8"},
    {"NoDnsServerWritten", "  option domain-name-servers 0.0.0.0;", dns("0.0.0.0", std::nullopt),
     nullptr},
    {"OnlySecondaryWritten", "  option domain-name-servers 0.0.0.0, 8.8.4.4;",
     dns("0.0.0.0", "8.8.4.4"), nullptr},
    {"ThreeDnsServersMiddleKeepsItsComma",
     "  option domain-name-servers 1.1.1.1, 2.2.2.2, 3.3.3.3;", dns("1.1.1.1", "3.3.3.3"), nullptr},
    {"InvalidDnsServer", "  option domain-name-servers 8.8.8;", {}, nullptr},
    {"ClassMembershipSetsNothing", "  match if exists dhcp-message-type;", {}, nullptr},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class DhcpLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(DhcpLineTest, SetsWhatTheRulesSay)
{
    // The reader traces to stdout, so the capture must exist before readDhcpLine is called.
    StdoutCapture out;
    const DhcpLineValues values = readDhcpLine(GetParam().line);
    const DhcpLineValues& expected = GetParam().expected;
    EXPECT_EQ(values.leaseHours, expected.leaseHours);
    EXPECT_EQ(values.users, expected.users);
    EXPECT_EQ(values.primaryDns, expected.primaryDns);
    EXPECT_EQ(values.secondaryDns, expected.secondaryDns);
    // A null trace means the output is not checked at all.
    if (GetParam().trace) {
        EXPECT_TRUE(out.contains(GetParam().trace)) << out.text();
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DhcpLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The installer's servers survive a start-up read followed by the next write.
TEST(DhcpLineRoundTrip, RewritingWhatWasReadKeepsTheDnsServers)
{
    for (const auto& [primary, secondary] : std::vector<std::pair<std::string, std::string>>{
             {"8.8.8.8", "8.8.4.4"}, {"8.8.8.8", ""}, {"", "8.8.4.4"}, {"", ""}}) {
        DhcpSettings written = workedExample();
        written.primaryDns = primary;
        written.secondaryDns = secondary;
        const std::string text = formatDhcpConfig(written);

        DhcpSettings reread = workedExample();
        // Cleared so that only what the file says can bring the servers back.
        reread.primaryDns = reread.secondaryDns = "";
        for (const std::string& line : linesOf(text)) {
            const DhcpLineValues values = readDhcpLine(line);
            reread.primaryDns = values.primaryDns.value_or(reread.primaryDns);
            reread.secondaryDns = values.secondaryDns.value_or(reread.secondaryDns);
        }
        EXPECT_EQ(formatDhcpConfig(reread), text) << primary << " / " << secondary;
    }
}

// A folder of the test's own under /tmp, removed with everything in it.
class ReplaceFileTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, which is why path is a writable array. It then names
    // the created folder.
    void SetUp() override
    {
        char path[] = "/tmp/replace-file-XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        folder = path;
        file = folder + "/dhcpd.conf";
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Names starting with '.' are dropped, which also drops "." and "..". The order is readdir's,
    // so tests sort before comparing more than one name.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
        return names;
    }

    // A missing file reads as an empty string. The checked-write test relies on this to show that
    // no previous copy was made.
    std::string read() const
    {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    mode_t mode() const { return mode(file); }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // stat's result is not checked, so a missing file gives 0 from the zeroed struct. The 07777
    // mask drops the file-type bits, so the result compares directly with values like 0644.
    static mode_t mode(const std::string& path)
    {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }

    // The two copies sit beside the given path, named by appending a suffix.
    std::string previous() const { return file + ".previous"; }
    std::string original() const { return file + ".original"; }

    std::string folder, file;
};

// Not the test's own user and group: a replacement must not hand the file to root.
constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 5678;

// A file that did not exist gets mode 0644, and no copies are made, since nothing was replaced.
TEST_F(ReplaceFileTest, NewFileGetsTheUsualMode)
{
    ASSERT_TRUE(replaceFile(file, "new\n"));
    EXPECT_EQ(read(), "new\n");
    EXPECT_EQ(mode(), 0644u);
    EXPECT_EQ(entries(), std::vector<std::string>{"dhcpd.conf"});
}

// The 4096-byte old text is longer than the new one; the file must hold exactly "short\n"
// afterwards, with no tail of the old text. Both copies take the old owner, group and mode, shown
// by ownerOf as "uid:gid mode".
TEST_F(ReplaceFileTest, OldOwnerGroupAndModeKeptAndThePreviousTextKeptBeside)
{
    const std::string old(4096, 'x');
    std::ofstream(file) << old;
    ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherGroup), 0) << "needs root";
    chmod(file.c_str(), 0640);

    StdoutCapture out;
    ASSERT_TRUE(replaceFile(file, "short\n"));
    EXPECT_EQ(read(), "short\n");
    EXPECT_EQ(ownerOf(file), "1234:5678 640");
    EXPECT_EQ(read(previous()), old);
    EXPECT_EQ(ownerOf(previous()), "1234:5678 640");
    EXPECT_TRUE(out.contains("Kept the previous " + file + " as " + previous())) << out.text();
    EXPECT_EQ(read(original()), old);
    EXPECT_EQ(ownerOf(original()), "1234:5678 640");
    EXPECT_TRUE(out.contains("Kept the original " + file + " as " + original())) << out.text();
    std::vector<std::string> left = entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"dhcpd.conf", "dhcpd.conf.original", "dhcpd.conf.previous"}));
}

// One previous copy only: it holds the text the last change replaced, and an unchanged text
// keeps it. The original is the text the first change replaced, kept for good.
TEST_F(ReplaceFileTest, PreviousCopyFollowsChangesOnlyAndTheOriginalStays)
{
    // The first change makes both copies from "first". The second moves previous to "second"
    // without tracing or touching the original. Rewriting "third" over "third" leaves previous
    // alone and traces nothing.
    std::ofstream(file) << "first\n";
    ASSERT_TRUE(replaceFile(file, "second\n"));
    {
        StdoutCapture out;
        ASSERT_TRUE(replaceFile(file, "third\n"));
        EXPECT_FALSE(out.contains("Kept the original")) << out.text();
    }
    EXPECT_EQ(read(previous()), "second\n");
    EXPECT_EQ(read(original()), "first\n");

    StdoutCapture out;
    ASSERT_TRUE(replaceFile(file, "third\n"));
    EXPECT_EQ(read(), "third\n");
    EXPECT_EQ(read(previous()), "second\n");
    EXPECT_EQ(read(original()), "first\n");
    EXPECT_FALSE(out.contains("Kept the previous")) << out.text();
    EXPECT_EQ(entries().size(), 3u);
}

// Whatever already bears the original's name is the site's: the wizard never replaces it.
TEST_F(ReplaceFileTest, AnOriginalThatExistsIsLeftAlone)
{
    // An original that exists before the first change keeps its text, owner and 0600 mode, while
    // previous still receives "first".
    std::ofstream(original()) << "the site's own\n";
    ASSERT_EQ(chown(original().c_str(), kOtherUser, kOtherGroup), 0) << "needs root";
    chmod(original().c_str(), 0600);
    std::ofstream(file) << "first\n";

    ASSERT_TRUE(replaceFile(file, "second\n"));
    EXPECT_EQ(read(original()), "the site's own\n");
    EXPECT_EQ(ownerOf(original()), "1234:5678 600");
    EXPECT_EQ(read(previous()), "first\n");
}

// The recorder's file may be a link into a folder of its own: the link stays and its target,
// wherever the chain of links ends, takes the new text with its owner and mode.
TEST_F(ReplaceFileTest, SymlinkStaysAndItsTargetIsReplaced)
{
    // The chain is file → "absolute" (relative, in the same folder) → nvr/dhcp.conf. Afterwards
    // the link must still read "absolute", the target holds the new text, and the copies sit
    // beside the link's path, not the target.
    ASSERT_EQ(mkdir((folder + "/nvr").c_str(), 0755), 0);
    const std::string target = folder + "/nvr/dhcp.conf";
    std::ofstream(target) << "old\n";
    ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherGroup), 0) << "needs root";
    chmod(target.c_str(), 0640);
    ASSERT_EQ(symlink(target.c_str(), (folder + "/absolute").c_str()), 0);
    ASSERT_EQ(symlink("absolute", file.c_str()), 0);  // relative, onto another link

    ASSERT_TRUE(replaceFile(file, "new\n"));
    // Zeroed, and readlink is given one byte less than the buffer, because readlink adds no
    // terminating NUL and EXPECT_STREQ needs one.
    char link[256] = {};
    ASSERT_GT(readlink(file.c_str(), link, sizeof link - 1), 0) << "the link was replaced";
    EXPECT_STREQ(link, "absolute");
    EXPECT_EQ(read(target), "new\n");
    EXPECT_EQ(ownerOf(target), "1234:5678 640");
    EXPECT_EQ(read(previous()), "old\n");
    EXPECT_EQ(ownerOf(previous()), "1234:5678 640");
    std::vector<std::string> left = entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(read(original()), "old\n");
    EXPECT_EQ(ownerOf(original()), "1234:5678 640");
    EXPECT_EQ(left, (std::vector<std::string>{"absolute", "dhcpd.conf", "dhcpd.conf.original",
                                              "dhcpd.conf.previous", "nvr"}));
    // Counts the entries in nvr, hidden ones included; exactly one means only the target remains
    // there.
    EXPECT_EQ(std::system(("test $(ls -A '" + folder + "/nvr' | wc -l) -eq 1").c_str()), 0)
        << "temporary file left beside the target";
}

// make builds the folder's state before the call; reason is the system error text the failure
// trace must end with.
struct BrokenLayoutCase {
    const char* name;
    void (*make)(const std::string& folder, const std::string& file);
    const char* reason;
};

void PrintTo(const BrokenLayoutCase& c, std::ostream* os) { *os << c.name; }

// The two links point at each other, so resolving the path fails. In the second case a non-empty
// directory has the previous copy's name, so the copy cannot be made, and replaceFile must fail
// before the file changes.
const BrokenLayoutCase kBrokenLayouts[] = {
    {"LinkLoop",
     [](const std::string& folder, const std::string& file) {
         symlink((folder + "/other").c_str(), file.c_str());
         symlink(file.c_str(), (folder + "/other").c_str());
     },
     "Too many levels of symbolic links"},
    // The old text cannot be kept, so it is not given up either.
    {"PreviousCopyCannotBeMade",
     [](const std::string&, const std::string& file) {
         std::ofstream(file) << "old\n";
         mkdir((file + ".previous").c_str(), 0755);
         std::ofstream(file + ".previous/keep") << "in the way\n";
     },
     "Is a directory"},
};

class BrokenLayoutTest : public ReplaceFileTest,
                         public ::testing::WithParamInterface<BrokenLayoutCase> {};

// The listing and text are taken before the call and compared after it. Both listings are sorted
// because readdir's order is not fixed.
TEST_P(BrokenLayoutTest, NothingChangesAndTheReasonIsTraced)
{
    GetParam().make(folder, file);
    std::vector<std::string> before = entries();
    const std::string text = read();

    StdoutCapture out;
    EXPECT_FALSE(replaceFile(file, "new\n"));
    EXPECT_TRUE(out.contains("Failed to write " + file + ": " + GetParam().reason)) << out.text();
    EXPECT_EQ(read(), text);
    std::vector<std::string> after = entries();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Replace, BrokenLayoutTest, ::testing::ValuesIn(kBrokenLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// A relative dangling link gets its target created in the link's folder with mode 0644. The link
// stays, and the two entries show no copies were made.
TEST_F(ReplaceFileTest, DanglingLinkGetsItsTargetCreated)
{
    ASSERT_EQ(symlink("made.conf", file.c_str()), 0);
    ASSERT_TRUE(replaceFile(file, "new\n"));
    EXPECT_EQ(read(folder + "/made.conf"), "new\n");
    EXPECT_EQ(mode(folder + "/made.conf"), 0644u);
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(entries().size(), 2u) << "no previous copy of a file that was not there";
}

// The parent folder does not exist: the call fails with the system's reason, and nothing appears
// in the test folder.
TEST_F(ReplaceFileTest, MissingFolderFailsWithItsReason)
{
    StdoutCapture out;
    const std::string missing = folder + "/none/dhcpd.conf";
    EXPECT_FALSE(replaceFile(missing, "text\n"));
    EXPECT_TRUE(out.contains("Failed to write " + missing + ": No such file or directory"))
        << out.text();
    EXPECT_TRUE(entries().empty());
}

// Checkers that stand in for dhcpd: each is a script in the test's folder taking "-t -cf FILE".
struct CheckedWriteCase {
    // checker is the script body, or nullptr to leave the path empty. outcome is
    // replaceDhcpConfig's result, trace must appear on stdout, and reason is what the reason
    // argument must hold afterwards.
    const char* name;
    const char* checker;  // the script's body; nullptr: no checker installed at that path
    const char* text;
    DhcpFileWrite outcome;
    const char* trace;    // what the write must trace
    const char* reason;   // what the installer is told when it was not written
};

void PrintTo(const CheckedWriteCase& c, std::ostream* os) { *os << c.name; }

// The checker must see the temporary file itself, whole, before the rename.
const char* const kWholeFileChecker =
    "[ \"$1 $2\" = '-t -cf' ] && [ \"${3%.??????}\" = \"$(dirname \"$3\")/dhcpd.conf\" ] && "
    "grep -qx 'new' \"$3\" && echo looks fine";

// The expected traces show the exit status in brackets before the checker's output: 0 for success,
// 137 = 128 + 9 after SIGKILL, and 143 = 128 + 15 after SIGTERM. The whole-file script checks its
// arguments, that $3 minus a six-character suffix is dhcpd.conf in the same folder, and that the
// file holds the line "new". With no script at the path, the text is written unchecked and "not
// installed" is traced.
const CheckedWriteCase kCheckedWrites[] = {
    {"AcceptedFileReplacesTheOld", kWholeFileChecker, "new\n", DhcpFileWrite::Written,
     "0] looks fine", ""},
    // The server names the file it checked, a temporary one: only its words are kept.
    {"RefusedFileLeavesTheOld", "echo \"$3 line 1: semicolon expected.\"; exit 1", "new\n",
     DhcpFileWrite::Refused, " line 1: semicolon expected.", "line 1: semicolon expected."},
    // The shell's word for the end is all there is to tell.
    {"CheckerKilledIsNoAcceptance", "kill -9 $$", "new\n", DhcpFileWrite::Refused, "137] ", "Killed"},
    // The shell that runs the checker is itself ended: its exit status never comes.
    {"ShellAroundTheCheckerKilled",
     "[ \"$(cat /proc/$PPID/comm)\" = sh ] && kill -KILL $PPID; exit 0", "new\n",
     DhcpFileWrite::Refused, "137] ", ""},
    {"CheckerTerminated", "kill -TERM $$", "new\n", DhcpFileWrite::Refused, "143] ", "Terminated"},
    {"NoCheckerWritesAsBefore", nullptr, "not even a configuration\n", DhcpFileWrite::Written,
     "not installed", ""},
};

class CheckedWriteTest : public ReplaceFileTest,
                         public ::testing::WithParamInterface<CheckedWriteCase> {};

TEST_P(CheckedWriteTest, OldFileReplacedOnlyWhenTheCheckerAccepts)
{
    const CheckedWriteCase& c = GetParam();
    const std::string checker = folder + "/check";
    // The script is written only when the case has a body, and it is made executable so it can be
    // run.
    if (c.checker) {
        std::ofstream(checker) << "#!/bin/sh\n" << c.checker << "\n";
        chmod(checker.c_str(), 0755);
    }
    std::ofstream(file) << "old\n";

    StdoutCapture out;
    std::string reason;
    EXPECT_EQ(replaceDhcpConfig(file, c.text, checker, &reason), c.outcome);
    EXPECT_EQ(reason, c.reason);
    const bool written = c.outcome == DhcpFileWrite::Written;
    EXPECT_EQ(read(), written ? c.text : "old\n");
    EXPECT_NE(out.text().find(c.trace), std::string::npos) << out.text();
    // The refusal trace must appear exactly when the text was not written.
    EXPECT_EQ(out.contains("Failed to write " + file + ": refused by " + checker), !written)
        << out.text();
    // The old text is kept beside only when the new one took its place.
    EXPECT_EQ(read(previous()), written ? "old\n" : "");
    std::vector<std::string> left = entries();
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{"dhcpd.conf"};
    if (written) {
        expected.push_back("dhcpd.conf.original");
        expected.push_back("dhcpd.conf.previous");
    }
    // "check" sorts before "dhcpd.conf", so it goes at the front to keep the expected list sorted.
    if (c.checker)
        expected.insert(expected.begin(), "check");
    EXPECT_EQ(left, expected) << "temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Checker, CheckedWriteTest, ::testing::ValuesIn(kCheckedWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// A checker that never ends: the main loop runs on meanwhile (the window draws), and at the
// limit the checker is ended with its process group; the old file stays, nothing is kept beside
// it, and the installer is told that the check did not end.
TEST_F(ReplaceFileTest, CheckerThatHangsIsEndedAtTheLimitAndTheOldFileStays)
{
    // The script writes its own pid before sleeping 600 s, so the test can later look the process
    // up in /proc.
    const std::string checker = folder + "/check";
    const std::string pidFile = folder + "/check.pid";
    std::ofstream(checker) << "#!/bin/sh\necho $$ > '" << pidFile << "'\nsleep 600\n";
    chmod(checker.c_str(), 0755);
    std::ofstream(file) << "old\n";
    int ticks = 0;
    // Fires every 50 ms while the check runs. Within the 1 s limit, up to 20 ticks fit, so at
    // least 10 shows the wait kept the GLib main loop turning.
    sigc::connection ticking = Glib::signal_timeout().connect(
        [&ticks] {
            ++ticks;
            return true;
        },
        50);

    StdoutCapture out;
    std::string reason;
    // A check that outlives the limit gives Unchecked, not Refused, and the "refused by" trace
    // must not appear.
    EXPECT_EQ(replaceDhcpConfig(file, "new\n", checker, &reason, std::chrono::seconds(1)), DhcpFileWrite::Unchecked);
    ticking.disconnect();
    EXPECT_EQ(reason, "the DHCP server's check did not end within 1 second");
    EXPECT_EQ(read(), "old\n");
    EXPECT_GE(ticks, 10) << "the main loop stood still during the check";
    EXPECT_TRUE(out.contains("Failed to write " + file + ": check by " + checker + " still running after 1 s"))
        << out.text();
    EXPECT_EQ(out.text().find("refused by"), std::string::npos) << out.text();
    // The checker itself is gone (or only waits to be reaped), not left sleeping.
    const std::string pid = read(pidFile);
    ASSERT_FALSE(pid.empty());
    // In /proc/PID/stat the state letter follows ") " after the command name, found with rfind in
    // case the name holds ')'. "Z" means zombie. If the file is gone, the process was already
    // reaped and nothing is checked.
    std::ifstream stat("/proc/" + pid.substr(0, pid.find('\n')) + "/stat");
    std::string line;
    if (std::getline(stat, line)) {
        EXPECT_EQ(line.substr(line.rfind(')') + 2, 1), "Z") << line;
    }
    std::vector<std::string> left = entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"check", "check.pid", "dhcpd.conf"})) << "temporary file left";
}

// The real dhcpd on the file as the page writes it: a pool outside the declared subnet, and the
// server's own reason for the installer.
TEST_F(ReplaceFileTest, DhcpdRefusesAPoolOutsideTheDeclaredSubnet)
{
    // Skipped when the dhcpd binary at kDhcpdChecker is not executable.
    if (access(kDhcpdChecker, X_OK) != 0)
        GTEST_SKIP() << "no " << kDhcpdChecker;
    DhcpSettings settings = workedExample();
    settings.startIp = "192.168.2.100";
    settings.endIp = "192.168.2.200";
    std::ofstream(file) << kWorkedExampleText;

    StdoutCapture out;
    std::string reason;
    EXPECT_EQ(replaceDhcpConfig(file, formatDhcpConfig(settings), kDhcpdChecker, &reason),
              DhcpFileWrite::Refused);
    EXPECT_EQ(read(), kWorkedExampleText);
    EXPECT_EQ(reason, "bad range, address 192.168.2.100 not in subnet 192.168.1.0 netmask 255.255.255.0");
    EXPECT_NE(out.text().find("bad range, address 192.168.2.100 not in subnet"), std::string::npos)
        << out.text();
    // Writing the worked example over an identical file returns Written, yet makes no copies, so
    // only the file itself is listed.
    EXPECT_EQ(replaceDhcpConfig(file, formatDhcpConfig(workedExample())), DhcpFileWrite::Written);
    EXPECT_EQ(entries(), std::vector<std::string>{"dhcpd.conf"}) << "the same text needs no copy";
}

// output is what follows the banner; reason is what checkerReason must extract from it.
struct ReasonCase {
    const char* name;
    const char* output;
    const char* reason;
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

// Header lines the server prints before any message; checkerReason must pass over them.
const char* const kBanner =
    "Internet Systems Consortium DHCP Server 4.4.3-P1\n"
    "Copyright 2004-2022 Internet Systems Consortium.\n"
    "All rights reserved.\n"
    "For info, please visit https://www.isc.org/software/dhcp/\n";

// The expected reason is the first non-blank line after the banner. A leading "name " is removed
// only when the name is the checked temporary path; another file's name is kept. Empty output
// gives an empty reason.
const ReasonCase kReasons[] = {
    {"ErrorWithoutALine", "bad range, address 192.168.2.10 not in subnet 192.168.1.0 netmask 255.255.255.0\n\n"
                          "If you think you have received this message due to a bug rather\nexiting.\n",
     "bad range, address 192.168.2.10 not in subnet 192.168.1.0 netmask 255.255.255.0"},
    {"ErrorOnALineOfTheCheckedFile", "/etc/dhcp/dhcpd.conf.Ab12Cd line 9: semicolon expected.\n  rangex 192.\n",
     "line 9: semicolon expected."},
    {"AnotherFileNamedIsKept", "/etc/dhcp/other.conf line 2: unknown option.\n",
     "/etc/dhcp/other.conf line 2: unknown option."},
    {"NothingAfterTheBanner", "", ""},
    {"BlankLinesSkipped", "\n   \nexiting.\n", "exiting."},
};

class CheckerReasonTest : public ::testing::TestWithParam<ReasonCase> {};

// The second argument is the temporary path whose name is cut from the reason.
TEST_P(CheckerReasonTest, FirstLineAfterTheBannerWithoutTheTemporaryName)
{
    const std::string output = std::string(kBanner) + GetParam().output;
    EXPECT_EQ(checkerReason(output, "/etc/dhcp/dhcpd.conf.Ab12Cd"), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Output, CheckerReasonTest, ::testing::ValuesIn(kReasons),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
