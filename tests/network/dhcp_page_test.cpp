// The network page's filling at start-up, the DHCP file written from it, and its switch.
// Also the validation messages. Every test has a private, empty /etc/dhcp.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "app/gui_fixture.h"
#include "dhcp_file_text.h"
#include "dhcpd_check.h"
#include "file_owner.h"
#include "network/dhcp_page.h"
#include "private_etc_dhcp.h"
#include "support/stdout_capture.h"

namespace {

// An installer's file that the wizard must not lose.
const char* const kOldText = "# hand-written\nsubnet 10.9.0.0 netmask 255.255.0.0 {\n}\n";
// Prefix of the message the page puts beside the start address when the file is not written; the
// tests add ": " and the reason after it.
const char* const kNotSaved = "The DHCP settings could not be saved";
const char* const kInvalidIp = "Please enter a valid IP";

// Sets only valid, address and netmask; the mask defaults to empty, which is enough for cases that
// look only at the shown addresses.
interfaces_t record(bool valid, const std::string& address, const std::string& netmask = "")
{
    interfaces_t r;
    r.valid = valid;
    r.address = address;
    r.netmask = netmask;
    return r;
}

// A NetworkConfig that holds chosen records, whatever the host's interfaces are.
NetworkConfig configWith(const interfaces_t& camera, const interfaces_t& corporate)
{
    // The records read from the host by the constructor are replaced. The names are set after each
    // assignment because a record made by record() has none of its own.
    NetworkConfig config("eth1", "eth0");
    config.network1 = camera;
    config.network1.name = "eth1";
    config.network2 = corporate;
    config.network2.name = "eth0";
    return config;
}

// The old text is expected in both copies after a first write: kept as the previous file and as
// the original.
const char* const kPreviousConf = "/etc/dhcp/dhcpd.conf.previous";
const char* const kOriginalConf = "/etc/dhcp/dhcpd.conf.original";
// Prefix of the page's message when dhcpd rejects the written file; the checker's own reason
// follows it.
const char* const kRefused = "The DHCP server refused these settings";
// An administrator's user and group, not root's.
constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 5678;

// Reads the whole file. A file that cannot be opened gives an empty string, so a missing file
// compares as "".
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& text)
{
    // Truncates or creates the file through a temporary stream; a failed write goes unnoticed
    // here.
    std::ofstream(path) << text;
}


// The six inputs that the switch and a read file grey out. The switch itself is not among them.
std::vector<Gtk::Widget*> dhcpInputs()
{
    return {entry_startip, entry_endip,      spin_users,
            spin_lease,    entry_primarydns, entry_secondarydns};
}

// The four error labels. Tests compare every one, so a message left beside the wrong field fails.
std::vector<Gtk::Label*> errorLabels()
{
    return {label_startiperror, label_endiperror, label_primarydnserror, label_secondarydnserror};
}

class DhcpPageTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Runs after GuiTest's set-up, so each test starts with an empty /etc/dhcp. The "ls | wc
        // -l" checks below count only what the test made.
        mountPrivateEtcDhcp();
    }

    // The page as an installer leaves it for the worked example.
    void fillWorkedExample()
    {
        label_n1addr->set_text("192.168.1.1");
        switch_dhcp->set_active(true);
        spin_users->set_value(16);
        spin_lease->set_value(48);
        entry_startip->set_text("192.168.1.100");
        entry_endip->set_text("192.168.1.200");
        entry_primarydns->set_text("8.8.8.8");
        entry_secondarydns->set_text("8.8.4.4");
    }

    NetworkConfig camera =
        configWith(record(true, "192.168.1.1", "255.255.255.0"), record(false, ""));
};

// n1 and n2 are the texts expected on the two address labels. pool is what both the start and end
// entries should be filled with.
struct AddressCase {
    const char* name;
    interfaces_t camera, corporate;
    const char *n1, *n2, *pool;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

const AddressCase kAddressCases[] = {
    {"BothFound", record(true, "192.168.1.10"), record(true, "10.20.30.40"), "192.168.1.10",
     "10.20.30.40", "192.168.1."},
    {"CameraInterfaceMissing", record(false, ""), record(true, "10.20.30.40"), "0.0.0.0",
     "10.20.30.40", ""},
    {"CorporateInterfaceMissing", record(true, "10.1.2.3"), record(false, ""), "10.1.2.3",
     "0.0.0.0", "10.1.2."},
};

class InterfaceAddressesTest : public GuiTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(InterfaceAddressesTest, ShownAndPoolPrefilled)
{
    NetworkConfig config = configWith(GetParam().camera, GetParam().corporate);
    init_networkConfig(config);
    EXPECT_EQ(label_n1addr->get_text(), GetParam().n1);
    EXPECT_EQ(label_n2addr->get_text(), GetParam().n2);
    EXPECT_EQ(entry_startip->get_text(), GetParam().pool);
    EXPECT_EQ(entry_endip->get_text(), GetParam().pool);
}

INSTANTIATE_TEST_SUITE_P(Page, InterfaceAddressesTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// users and lease are doubles because they are compared with the spin buttons' get_value().
struct ReadCase {
    const char* name;
    const char* file;
    double users, lease;
    const char *primary, *secondary;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// The expected values rise to floors of 50 clients and 120 hours: the worked example's 16 and 48
// come back as 50 and 120. 864000 s is 240 hours and stays. In LaterLinesWin the commented 600 s
// line is still read and wins, and 600 s is raised to 120. A file without a lease limit leaves
// users at 0.
const ReadCase kReadCases[] = {
    {"WrittenByTheWizardComesBackWithFloors", kWorkedExampleText, 50, 120, "8.8.8.8", "8.8.4.4"},
    {"InstallersFileWithOneDnsServer",
     "default-lease-time 864000;\nmax-lease-time 900000;\nclass \"a\" {\n  lease limit 80;\n}\n"
     "  option domain-name-servers 9.9.9.9;\n",
     80, 240, "9.9.9.9", ""},
    {"NothingTheReaderKnows", kOldText, 0, 0, "", ""},
    // Before every client joined the limited class the file had no membership line.
    {"WrittenBeforeClientsJoinedTheClass",
     "class \"limited-1\" {\n  lease limit 80;\n}\nINTERFACESv4=\"eth1\";\n"
     "default-lease-time 864000;\nmax-lease-time 864000;\n"
     "subnet 192.168.1.0 netmask 255.255.255.0 {\n  range 192.168.1.100 192.168.1.200;\n"
     "  option subnet-mask 255.255.255.0;\n  option domain-name-servers 9.9.9.9, 1.1.1.1;\n}\n",
     80, 240, "9.9.9.9", "1.1.1.1"},
    {"LaterLinesWin", "default-lease-time 864000;\n  # default-lease-time 600;\n", 0, 120, "", ""},
};

class DhcpReadTest : public DhcpPageTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DhcpReadTest, FileFillsThePageAndGreysItOut)
{
    writeFile(kDhcpdConf, GetParam().file);
    // Stale text is placed in every error label so the test proves that init_dhcp clears them.
    for (Gtk::Label* label : errorLabels())
        label->set_text("old error");

    init_dhcp(camera);

    EXPECT_EQ(spin_users->get_value(), GetParam().users);
    EXPECT_EQ(spin_lease->get_value(), GetParam().lease);
    EXPECT_EQ(entry_primarydns->get_text(), GetParam().primary);
    EXPECT_EQ(entry_secondarydns->get_text(), GetParam().secondary);
    // A file that was read turns the switch off and greys every input, whatever was read from it.
    EXPECT_FALSE(switch_dhcp->get_active());
    for (Gtk::Widget* input : dhcpInputs())
        EXPECT_FALSE(input->get_sensitive()) << input->get_name();
    for (Gtk::Label* label : errorLabels())
        EXPECT_EQ(label->get_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Page, DhcpReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no file, the inputs stay usable and the values stay as loaded; the reader only prints that
// the open failed.
TEST_F(DhcpPageTest, MissingFileLeavesThePageAsLoaded)
{
    StdoutCapture out;
    init_dhcp(camera);
    EXPECT_TRUE(out.contains("Failed to open /etc/dhcp/dhcpd.conf")) << out.text();
    for (Gtk::Widget* input : dhcpInputs())
        EXPECT_TRUE(input->get_sensitive()) << input->get_name();
    EXPECT_EQ(spin_users->get_value(), 0);
    EXPECT_EQ(entry_primarydns->get_text(), "");
}

// Lines not named in changedLines must equal the worked example's text, line for line.
struct WriteCase {
    const char* name;
    void (*change)(NetworkConfig&);           // page and camera interface, from the worked example
    std::map<int, std::string> changedLines;  // line number (from 1) and its text
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

const WriteCase kWriteCases[] = {
    {"WorkedExample", [](NetworkConfig&) {}, {}},
    {"OneDnsServer", [](NetworkConfig&) { entry_secondarydns->set_text(""); },
     {{11, "  option domain-name-servers 8.8.8.8;"}}},
    {"NoDnsServer",
     [](NetworkConfig&) {
         // With both DNS entries empty, the file still gets a domain-name-servers line, holding
         // 0.0.0.0.
         entry_primarydns->set_text("");
         entry_secondarydns->set_text("");
     },
     {{11, "  option domain-name-servers 0.0.0.0;"}}},
    // The subnet statement is the camera interface's own network, whatever its address's class.
    {"ClassACameraNetwork",
     [](NetworkConfig& config) {
         config.network1.address = "10.1.2.3";
         config.network1.netmask = "255.255.0.0";
         label_n1addr->set_text("10.1.2.3");
         entry_startip->set_text("10.1.2.100");
         entry_endip->set_text("10.1.2.200");
     },
     {{8, "subnet 10.1.0.0 netmask 255.255.0.0 {"},
      {9, "  range 10.1.2.100 10.1.2.200;"},
      {10, "  option subnet-mask 255.255.0.0;"}}},
    {"CameraNetworkWiderThanItsClass",
     [](NetworkConfig& config) {
         config.network1.netmask = "255.255.254.0";
         entry_startip->set_text("192.168.1.10");
         entry_endip->set_text("192.168.1.200");
     },
     {{8, "subnet 192.168.0.0 netmask 255.255.254.0 {"},
      {9, "  range 192.168.1.10 192.168.1.200;"},
      {10, "  option subnet-mask 255.255.254.0;"}}},
};

class DhcpWriteTest : public DhcpPageTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(DhcpWriteTest, PageWrittenWholeKeepingOwnerAndModeAndTheOldTextAndAcceptedByDhcpd)
{
    writeFile(kDhcpdConf, kOldText);
    // The old file belongs to another user and group with mode 0640. This lets the test check that
    // the new file and both copies carry the same owner and mode.
    ASSERT_EQ(chown(kDhcpdConf, kOtherUser, kOtherGroup), 0);
    chmod(kDhcpdConf, 0640);
    fillWorkedExample();
    // Each case's change is made after the worked example is filled in, so it overrides only the
    // fields it touches.
    GetParam().change(camera);

    EXPECT_EQ(apply_dhcp(camera), DhcpApplied::Written);

    // Numbers in changedLines count from 1, hence number - 1. Each line is rejoined with a
    // trailing newline, as the file is written.
    std::vector<std::string> expected = linesOf(kWorkedExampleText);
    for (const auto& [number, text] : GetParam().changedLines)
        expected[number - 1] = text;
    std::string expectedText;
    for (const std::string& line : expected)
        expectedText += line + "\n";
    EXPECT_EQ(readFile(kDhcpdConf), expectedText);
    // The expected text pairs kOtherUser:kOtherGroup with the octal mode, written without a
    // leading zero.
    EXPECT_EQ(ownerOf(kDhcpdConf), "1234:5678 640");
    EXPECT_EQ(readFile(kPreviousConf), kOldText);
    EXPECT_EQ(ownerOf(kPreviousConf), "1234:5678 640");
    EXPECT_EQ(readFile(kOriginalConf), kOldText);
    EXPECT_EQ(ownerOf(kOriginalConf), "1234:5678 640");
    // The real dhcpd's test run of the written file; a status of 0 means it accepted the file.
    const DhcpdVerdict verdict = dhcpdCheck(kDhcpdConf);
    EXPECT_EQ(verdict.status, 0) << verdict.output;
    EXPECT_EQ(label_startiperror->get_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Page, DhcpWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DhcpPageTest, SwitchOffLeavesTheFileAlone)
{
    writeFile(kDhcpdConf, kOldText);
    fillWorkedExample();
    switch_dhcp->set_active(false);

    EXPECT_EQ(apply_dhcp(camera), DhcpApplied::Off);
    EXPECT_EQ(readFile(kDhcpdConf), kOldText);
}

TEST_F(DhcpPageTest, CameraInterfaceWithoutAddressKeepsTheFileAndThrowsNothing)
{
    writeFile(kDhcpdConf, kOldText);
    fillWorkedExample();
    label_n1addr->set_text("0.0.0.0");  // as loaded: the interface was not found
    NetworkConfig missing = configWith(record(false, ""), record(false, ""));

    StdoutCapture out;
    // Starts as Written so the next check proves that apply_dhcp returned NotWritten and did not
    // throw.
    DhcpApplied applied = DhcpApplied::Written;
    EXPECT_NO_THROW(applied = apply_dhcp(missing));
    EXPECT_EQ(applied, DhcpApplied::NotWritten);
    EXPECT_EQ(readFile(kDhcpdConf), kOldText);
    EXPECT_NE(out.text().find("Failed to write /etc/dhcp/dhcpd.conf: "), std::string::npos)
        << out.text();
    EXPECT_EQ(label_startiperror->get_text(), std::string(kNotSaved) + ": the camera interface has no address");
}

struct RefusedWriteCase {
    const char* name;
    unsigned long flags;
    const char* options;
    const char* reason;
};

void PrintTo(const RefusedWriteCase& c, std::ostream* os) { *os << c.name; }

// The reasons are the standard system messages for a read-only file system and for a full device;
// the full disk comes from a 4k size option.
const RefusedWriteCase kRefusedWrites[] = {
    {"ReadOnlyFolder", MS_RDONLY, "", "Read-only file system"},
    {"FullDisk", 0, "size=4k", "No space left on device"},
};

class RefusedWriteTest : public DhcpPageTest,
                         public ::testing::WithParamInterface<RefusedWriteCase> {};

TEST_P(RefusedWriteTest, OldFileStaysWhole)
{
    writeFile(kDhcpdConf, kOldText);
    // The folder is remounted after the old text is written, so that file is in place before
    // writing is refused.
    remountPrivateEtcDhcp(GetParam().flags, GetParam().options);
    fillWorkedExample();

    StdoutCapture out;
    EXPECT_EQ(apply_dhcp(camera), DhcpApplied::NotWritten);
    EXPECT_EQ(readFile(kDhcpdConf), kOldText);
    EXPECT_TRUE(out.contains(std::string("Failed to write /etc/dhcp/dhcpd.conf: ") +
                             GetParam().reason))
        << out.text();
    EXPECT_EQ(label_startiperror->get_text(), std::string(kNotSaved) + ": " + GetParam().reason);
    // The folder is made writable again with 1m of room before the count.
    remountPrivateEtcDhcp(0, "size=1m");
    // Exactly one entry, the old dhcpd.conf: neither a temporary file nor a kept copy may remain
    // after a refused write.
    EXPECT_EQ(std::system("test $(ls -A /etc/dhcp | wc -l) -eq 1"), 0) << "temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Page, RefusedWriteTest, ::testing::ValuesIn(kRefusedWrites),
                         [](const auto& info) { return std::string(info.param.name); });

// A camera interface wider than its address's class: a pool that passes the page lies in the
// subnet the file declares, so dhcpd takes the file.
TEST_F(DhcpPageTest, PoolOfANetworkWiderThanItsClassIsWrittenAndAcceptedByDhcpd)
{
    // The test runs the real dhcpd as its judge, so it cannot run without it.
    if (access("/usr/sbin/dhcpd", X_OK) != 0)
        GTEST_SKIP() << "no /usr/sbin/dhcpd";
    writeFile(kDhcpdConf, kOldText);
    NetworkConfig wide = configWith(record(true, "192.168.1.1", "255.255.0.0"), record(false, ""));
    init_networkConfig(wide);
    fillWorkedExample();
    entry_startip->set_text("192.168.2.100");
    entry_endip->set_text("192.168.2.200");
    // Validation must pass first; apply_dhcp is then expected to write a file that dhcpd accepts.
    ASSERT_TRUE(validateDhcpSettings());

    EXPECT_EQ(apply_dhcp(wide), DhcpApplied::Written);
    EXPECT_NE(readFile(kDhcpdConf).find("subnet 192.168.0.0 netmask 255.255.0.0 {\n  range 192.168.2.100 "),
              std::string::npos)
        << readFile(kDhcpdConf);
    const DhcpdVerdict verdict = dhcpdCheck(kDhcpdConf);
    EXPECT_EQ(verdict.status, 0) << verdict.output;
    EXPECT_EQ(label_startiperror->get_text(), "");
}

// A file the server refuses keeps the old one, and the page shows the server's own words.
TEST_F(DhcpPageTest, FileTheServerRefusesKeepsTheOldOneAndShowsItsReasonBesideThePool)
{
    writeFile(kDhcpdConf, kOldText);
    fillWorkedExample();
    // While checker lives, this script stands in for dhcpd. $3 is the file it was given to check.
    // The expected label keeps only the text after that file name and leaves out the banner and
    // the exiting line.
    const ScriptOver checker("/usr/sbin/dhcpd",
                             "echo 'Internet Systems Consortium DHCP Server 4.4.3-P1'\n"
                             "echo \"$3 line 9: bad range, address 192.168.1.100 not in subnet\"\n"
                             "echo 'Configuration file errors encountered -- exiting'; exit 1");

    StdoutCapture out;
    EXPECT_EQ(apply_dhcp(camera), DhcpApplied::NotWritten);
    EXPECT_EQ(readFile(kDhcpdConf), kOldText);
    EXPECT_EQ(label_startiperror->get_text(),
              std::string(kRefused) + ": line 9: bad range, address 192.168.1.100 not in subnet");
    EXPECT_TRUE(out.contains("Failed to write /etc/dhcp/dhcpd.conf: refused by /usr/sbin/dhcpd"))
        << out.text();
    EXPECT_EQ(std::system("test $(ls -A /etc/dhcp | wc -l) -eq 1"), 0) << "temporary file left";

    // The next Next clears the line again.
    EXPECT_TRUE(validateDhcpSettings());
    EXPECT_EQ(label_startiperror->get_text(), "");
}

// The recorder's file as a link into a folder of its own: the link stays, its target is
// replaced with its owner and mode, and the old text is kept beside the link.
TEST_F(DhcpPageTest, SymlinkedFileKeepsItsLinkAndTheTargetTakesTheNewText)
{
    // The link is relative, into a subfolder of the private /etc/dhcp; the target carries the
    // other owner and mode 0640.
    const std::string target = std::string(kEtcDhcp) + "/nvr/dhcpd.conf";
    ASSERT_EQ(mkdir((std::string(kEtcDhcp) + "/nvr").c_str(), 0750), 0);
    writeFile(target, kOldText);
    ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherGroup), 0);
    chmod(target.c_str(), 0640);
    ASSERT_EQ(symlink("nvr/dhcpd.conf", kDhcpdConf), 0);
    fillWorkedExample();

    StdoutCapture out;
    EXPECT_EQ(apply_dhcp(camera), DhcpApplied::Written);
    // readlink does not terminate its result. The zeroed buffer, read with one byte to spare,
    // makes the text a C string for EXPECT_STREQ.
    char link[64] = {};
    ASSERT_GT(readlink(kDhcpdConf, link, sizeof link - 1), 0) << "the link was replaced";
    EXPECT_STREQ(link, "nvr/dhcpd.conf");
    EXPECT_EQ(readFile(target), kWorkedExampleText);
    EXPECT_EQ(ownerOf(target), "1234:5678 640");
    // The previous copy sits beside the link in /etc/dhcp, not in nvr, and takes the target's
    // owner and mode.
    EXPECT_EQ(readFile(kPreviousConf), kOldText);
    EXPECT_EQ(ownerOf(kPreviousConf), "1234:5678 640");
    EXPECT_TRUE(out.contains("Kept the previous /etc/dhcp/dhcpd.conf as " +
                             std::string(kPreviousConf)))
        << out.text();
    EXPECT_EQ(label_startiperror->get_text(), "");
}

// A checker that hangs freezes nothing: the window goes on drawing while it runs, and at its
// limit it is ended, the old file stays and the page says why the settings were not saved.
TEST_F(DhcpPageTest, CheckerThatHangsFreezesNothingAndIsEndedAtItsLimit)
{
    writeFile(kDhcpdConf, kOldText);
    fillWorkedExample();
    const ScriptOver checker("/usr/sbin/dhcpd", "sleep 600");
    window_main->show();
    // Draw signals come only once the window is mapped, so counting begins after that.
    ASSERT_TRUE(run_until([] { return window_main->get_mapped(); }));
    int draws = 0;
    // Connected before the default handler. Returning false lets the drawing go on, so counting
    // does not change what is drawn.
    sigc::connection drawn = window_main->signal_draw().connect(
        [&draws](const Cairo::RefPtr<Cairo::Context>&) {
            ++draws;
            return false;
        },
        false);
    // Every 100 ms a redraw is queued. Draws happen only while the main loop keeps turning, so the
    // count measures whether the check let it run.
    sigc::connection redrawing = Glib::signal_timeout().connect(
        [] {
            window_main->queue_draw();
            return true;
        },
        100);

    StdoutCapture out;
    EXPECT_EQ(apply_dhcp(camera), DhcpApplied::NotWritten);
    // Both connections are cut before draws is read or goes out of scope, since their lambdas
    // refer to it.
    redrawing.disconnect();
    drawn.disconnect();
    // About a hundred in the ten seconds; a check that blocked the main loop gives none.
    EXPECT_GE(draws, 10) << "the window stood still during the check";
    EXPECT_EQ(readFile(kDhcpdConf), kOldText);
    EXPECT_EQ(label_startiperror->get_text(),
              std::string(kNotSaved) + ": the DHCP server's check did not end within 10 seconds");
    EXPECT_TRUE(out.contains("Failed to write /etc/dhcp/dhcpd.conf: check by /usr/sbin/dhcpd still running after 10 s"))
        << out.text();
    EXPECT_EQ(std::system("test $(ls -A /etc/dhcp | wc -l) -eq 1"), 0) << "temporary file or copy left";
    window_main->hide();
}

// status is the bracketed exit status expected in the output: 137 is 128 + 9 for KILL and 143 is
// 128 + 15 for TERM.
struct KilledCheckerCase {
    const char* name;
    const char* checker;  // the stand-in's body, run as "dhcpd -t -cf FILE"
    const char* status;
    const char* shown;    // the page's message after the refusal
};

void PrintTo(const KilledCheckerCase& c, std::ostream* os) { *os << c.name; }

const KilledCheckerCase kKilledCheckers[] = {
    {"CheckerKilled", "kill -KILL $$", "[137] ", "The DHCP server refused these settings: Killed"},
    {"CheckerTerminated", "kill -TERM $$", "[143] ", "The DHCP server refused these settings: Terminated"},
    // The shell the check runs in is ended before it can pass on any status.
    {"ShellAroundTheCheckerKilled", "[ \"$(cat /proc/$PPID/comm)\" = sh ] && kill -KILL $PPID; exit 0",
     "[137] ", "The DHCP server refused these settings"},
};

class KilledCheckerTest : public DhcpPageTest,
                          public ::testing::WithParamInterface<KilledCheckerCase> {};

TEST_P(KilledCheckerTest, OldFileStaysAndThePageSaysRefused)
{
    writeFile(kDhcpdConf, kOldText);
    fillWorkedExample();
    const ScriptOver checker("/usr/sbin/dhcpd", GetParam().checker);

    StdoutCapture out;
    EXPECT_EQ(apply_dhcp(camera), DhcpApplied::NotWritten);
    EXPECT_EQ(readFile(kDhcpdConf), kOldText);
    EXPECT_EQ(label_startiperror->get_text(), GetParam().shown);
    EXPECT_NE(out.text().find(GetParam().status), std::string::npos) << out.text();
    EXPECT_TRUE(out.contains("Failed to write /etc/dhcp/dhcpd.conf: refused by /usr/sbin/dhcpd"))
        << out.text();
    EXPECT_EQ(std::system("test $(ls -A /etc/dhcp | wc -l) -eq 1"), 0)
        << "temporary file or copy left";
}

INSTANTIATE_TEST_SUITE_P(Page, KilledCheckerTest, ::testing::ValuesIn(kKilledCheckers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DhcpPageTest, PoolOutsideTheCameraSubnetIsRefusedBesideTheBound)
{
    init_networkConfig(camera);  // 192.168.1.1/24
    fillWorkedExample();
    struct Bound {
        Gtk::Entry* entry;
        Gtk::Label* label;
    };
    // Each bound is moved out of the subnet in turn. Only its own label may show kInvalidIp, and
    // the value is put back before the next bound is tried.
    for (const Bound& bound : {Bound{entry_startip, label_startiperror},
                               Bound{entry_endip, label_endiperror}}) {
        const Glib::ustring kept = bound.entry->get_text();
        bound.entry->set_text("192.168.2.150");
        StdoutCapture out;
        EXPECT_FALSE(validateDhcpSettings());
        EXPECT_TRUE(out.contains("ip outside the camera subnet")) << out.text();
        for (Gtk::Label* label : errorLabels())
            EXPECT_EQ(label->get_text(), label == bound.label ? kInvalidIp : "");
        bound.entry->set_text(kept);
    }
    // With both bounds restored, the page passes, so the refusals came from the moved bound alone.
    EXPECT_TRUE(validateDhcpSettings());
}

TEST_F(DhcpPageTest, SwitchGreysInputsAndClearsErrorsOnlyWhenTurnedOff)
{
    // Connecting the handler to the active property makes each set_active below run it.
    switch_dhcp->property_active().signal_changed().connect(
        sigc::ptr_fun(&on_switch_dhcp_state_set));
    StdoutCapture out;

    switch_dhcp->set_active(true);
    for (Gtk::Widget* input : dhcpInputs())
        EXPECT_TRUE(input->get_sensitive()) << input->get_name();
    // An error is set while the switch is on; turning the switch off must clear it along with the
    // others.
    label_startiperror->set_text("Please enter a valid IP");

    switch_dhcp->set_active(false);
    for (Gtk::Widget* input : dhcpInputs())
        EXPECT_FALSE(input->get_sensitive()) << input->get_name();
    for (Gtk::Label* label : errorLabels())
        EXPECT_EQ(label->get_text(), "");

    // Turning the switch back on enables the inputs but does not bring the cleared error back.
    switch_dhcp->set_active(true);
    EXPECT_EQ(label_startiperror->get_text(), "");
    EXPECT_TRUE(out.contains("switch_dhcp toggled")) << out.text();
}

TEST_F(DhcpPageTest, ValidationShowsOnlyTheFirstErrorBesideItsField)
{
    fillWorkedExample();
    // Two errors at once: an incomplete end address and a short secondary DNS. The stale
    // primary-DNS text must be cleared as well.
    entry_endip->set_text("192.168.1.");
    entry_secondarydns->set_text("8.8");
    label_primarydnserror->set_text("stale");

    StdoutCapture out;
    EXPECT_FALSE(validateDhcpSettings());
    EXPECT_TRUE(out.contains("invalid ip")) << out.text();
    for (Gtk::Label* label : errorLabels())
        EXPECT_EQ(label->get_text(), label == label_endiperror ? "Please enter a valid IP" : "");

    // Once the end address is fixed, the next error in order, the secondary DNS, is the one shown.
    entry_endip->set_text("192.168.1.200");
    EXPECT_FALSE(validateDhcpSettings());
    for (Gtk::Label* label : errorLabels())
        EXPECT_EQ(label->get_text(), label == label_secondarydnserror
                                         ? "Please enter a valid DNS or leave blank"
                                         : "");

    // With the switch off, validation passes despite the bad DNS and clears every label.
    switch_dhcp->set_active(false);
    EXPECT_TRUE(validateDhcpSettings());
    for (Gtk::Label* label : errorLabels())
        EXPECT_EQ(label->get_text(), "");
}

}  // namespace
