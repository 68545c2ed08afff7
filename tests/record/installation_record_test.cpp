// The installation record's file names, its CSV and its PDF, in every language of the wizard.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "record/installation_record.h"
#include "record/record_conventions.h"
#include "record/record_pdf.h"
#include "support/pdf_text.h"
#include "support/test_catalogue.h"
#include "utils/i18n.h"

namespace {

// Only the fields the record reads are set; the others stay zero. tm counts years from 1900 and
// months from 0, so at(2027, 1, 2, 3, 4) holds tm_year 127 and tm_mon 0.
std::tm at(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// Aggregate order, as the CSV test's expected row shows: number, model, status, mode, address,
// netmask, gateway, DNS, MAC, firmware, port, password state.
RecordCamera camera(int number, const std::string& model = "LAB-IPC-2100")
{
    const std::string n = std::to_string(number);
    char mac[18];
    // The last MAC byte is the number in two hex digits, so camera 40 ends in 28. Masking with
    // 0xff keeps it to two digits and within the 18-byte buffer.
    std::snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", number & 0xff);
    return {n, model, "Connected", "DHCP", "192.168.1." + n, "255.255.255.0", "192.168.1.1",
            "192.168.1.53", mac, "2.15.0", std::to_string(number % 16 + 1), PasswordState::Own};
}

// Python's own csv module is the reader a site's tools would use; it parses the text back,
// every cell handed over in hexadecimal so that no byte is lost on the way.
std::vector<std::vector<std::string>> parsedByPython(const std::string& csv)
{
    // mkstemp replaces the six X characters in place and opens a new, unique file.
    char path[] = "/tmp/record-csv-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, csv.data(), csv.size()), static_cast<ssize_t>(csv.size()));
    close(fd);
    // Each cell is printed as x plus its UTF-8 bytes in hex. The x keeps an empty cell as a word
    // of its own, so the stream split below does not drop it and the column count holds.
    const std::string command =
        std::string("/usr/bin/python3 -c 'import csv,sys\n"
                    "for r in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")):\n"
                    " print(\" \".join(\"x\" + c.encode().hex() for c in r))' ") + path;
    // pclose as the deleter closes the pipe and waits for Python whenever the pointer goes. If
    // popen fails the pointer is null, the loop reads nothing, and the callers' row-count
    // assertions fail.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    std::vector<std::vector<std::string>> rows;
    char line[8192];
    while (pipe && fgets(line, sizeof line, pipe.get())) {
        std::vector<std::string> cells;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            std::string cell;
            // Decodes the hex pairs after the x: x4142 gives AB, and a lone x gives an empty cell.
            for (std::size_t i = 1; i + 1 < word.size(); i += 2)
                cell += static_cast<char>(std::stoi(word.substr(i, 2), nullptr, 16));
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    // Python is waited for before the file is removed, so it can still read the file while it
    // runs.
    pipe.reset();
    unlink(path);
    return rows;
}

InstallationRecord recordOf(int cameras)
{
    InstallationRecord record;
    record.hostName = "nvr";
    record.when = "2026-12-10 14:32";
    record.interfaces = {{"Network 1 (Camera)", "eth1", "192.168.1.1", "255.255.255.0", "02:00:00:00:01:01"},
                         {"Network 2 (Corporate)", "eth0", "10.20.30.2", "255.255.255.0", ""}};
    // DHCP settings in the order the first page reports them: enabled, pool start and end, 40
    // clients, a 12-hour lease, then the DNS servers.
    record.dhcp = {true, "192.168.1.100", "192.168.1.200", 40, 12, {"192.168.1.53", "8.8.8.8"}};
    for (int i = 1; i <= cameras; ++i)
        record.cameras.push_back(camera(i));
    return record;
}

}  // namespace

TEST(RecordFileNames, HostNameAndMinuteNameBothFiles)
{
    struct Case {
        std::string host;
        std::string stem;
    };
    // Characters a FAT file system refuses, and spaces, each become a hyphen. An empty host falls
    // back to nvr, a leading dot gets nvr before it, and é, two bytes in UTF-8, becomes two
    // hyphens.
    const Case cases[] = {
        {"nvr", "cameras-nvr-2026-12-10-1432"},
        {"nvr-lobby.site.example", "cameras-nvr-lobby.site.example-2026-12-10-1432"},
        {"a/b:c*d?e\"f<g>h|i\\j k", "cameras-a-b-c-d-e-f-g-h-i-j-k-2026-12-10-1432"},  // FAT refuses these
        {"", "cameras-nvr-2026-12-10-1432"},
        {".hidden", "cameras-nvr.hidden-2026-12-10-1432"},
        {"caméra", "cameras-cam--ra-2026-12-10-1432"},  // each byte of é
    };
    for (const Case& c : cases) {
        const RecordFileNames names = recordFileNames(c.host, at(2026, 12, 10, 14, 32));
        EXPECT_EQ(names.csv, c.stem + ".csv") << c.host;
        EXPECT_EQ(names.pdf, c.stem + ".pdf") << c.host;
    }
    // Month, day, hour and minute are zero-padded: 3:04 on 2 January becomes 01-02-0304.
    EXPECT_EQ(recordFileNames("nvr", at(2027, 1, 2, 3, 4)).csv, "cameras-nvr-2027-01-02-0304.csv");
    EXPECT_EQ(recordTime(at(2027, 1, 2, 3, 4)), "2027-01-02 03:04");
}

TEST(RecordCsv, HeaderRowCrlfAndQuotingOnlyWhereNeeded)
{
    // Plain cells go out unquoted, and every row, the header included, ends in CRLF.
    const std::string csv = recordCsv({camera(1)});
    EXPECT_EQ(csv,
              "Number,Port,Model,Status,Password,Mode,Address,Netmask,Gateway,DNS Server,MAC,Firmware\r\n"
              "1,2,LAB-IPC-2100,Connected,own,DHCP,192.168.1.1,255.255.255.0,192.168.1.1,192.168.1.53,"
              "02:00:00:00:00:01,2.15.0\r\n");
    // With no cameras the file is the header row alone.
    EXPECT_EQ(recordCsv({}),
              "Number,Port,Model,Status,Password,Mode,Address,Netmask,Gateway,DNS Server,MAC,Firmware\r\n");
}

TEST(RecordCsv, HostileModelTextsRoundTripAsText)
{
    // What a camera's discovery reply may hold; a spreadsheet must show it, never run it.
    struct Case {
        std::string model;
        std::string read;  // what a CSV reader gets back
    };
    // Commas, quotes and line breaks must come back unchanged through quoting. A leading =, +, -,
    // @ or tab gets an apostrophe in front so that a spreadsheet shows it as text; a = later in
    // the cell is left alone.
    const Case cases[] = {
        {"Dome, outdoor", "Dome, outdoor"},
        {"The \"big\" one", "The \"big\" one"},
        {"two\nlines", "two\nlines"},
        {"cr\r\nlf", "cr\r\nlf"},
        {"=HYPERLINK(\"http://x\",\"a, b\")", "'=HYPERLINK(\"http://x\",\"a, b\")"},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"Caméra ✓", "Caméra ✓"},
        {"", ""},
        {"a=b", "a=b"},  // only a leading sign makes a formula
    };
    std::vector<RecordCamera> cameras;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        cameras.push_back(camera(static_cast<int>(i) + 1, cases[i].model));
    const auto rows = parsedByPython(recordCsv(cameras));
    // One row is expected per camera, plus the header, so no embedded line break split a record in
    // two.
    ASSERT_EQ(rows.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Every row must keep the full column count, and the MAC in column 10 must still match, so
        // no hostile model shifted the cells after it.
        ASSERT_EQ(rows[i + 1].size(), kRecordColumns.size()) << cases[i].model;
        EXPECT_EQ(rows[i + 1][2], cases[i].read) << cases[i].model;
        EXPECT_EQ(rows[i + 1][10], camera(static_cast<int>(i) + 1).mac);
    }
}

TEST(RecordPdf, PagesSplitTheCamerasInOrder)
{
    struct Case {
        std::size_t cameras, first, other;
        std::vector<std::pair<std::size_t, std::size_t>> pages;
    };
    // Pages are half-open ranges of camera indices: the first page holds first rows and every
    // later page holds other rows. For 76 cameras that gives 0–20, then 20–48, then 48–76. No
    // cameras still gives one empty page, and a first size of 0 gives an empty first page.
    const Case cases[] = {
        {0, 20, 28, {{0, 0}}},
        {20, 20, 28, {{0, 20}}},
        {21, 20, 28, {{0, 20}, {20, 21}}},
        {76, 20, 28, {{0, 20}, {20, 48}, {48, 76}}},
        {3, 0, 2, {{0, 0}, {0, 2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::size_t, std::size_t>> pages;
        for (const PageRows& page : recordPageRows(c.cameras, c.first, c.other))
            pages.emplace_back(page.first, page.last);
        EXPECT_EQ(pages, c.pages) << c.cameras;
    }
}

TEST(RecordPdf, FortyCamerasRunOverPagesEachNumberedWithTheHeaderRow)
{
    const InstallationRecord record = recordOf(40);
    const std::string text = pdfText(recordPdf(record));

    std::vector<std::string> pages;
    std::size_t start = 0, end;
    // Pages are cut at each form feed in the extracted text; any text after the last form feed is
    // not collected.
    while ((end = text.find('\f', start)) != std::string::npos) {
        pages.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_GT(pages.size(), 1u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string& page = pages[i];
        EXPECT_NE(page.find("Page " + std::to_string(i + 1) + " of " + std::to_string(pages.size())),
                  std::string::npos) << page;
        for (const char* head : {"No.", "Port", "Model", "Status", "Password", "Address", "Netmask", "Gateway",
                                 "DNS Server", "MAC", "Firmware"})
            EXPECT_NE(page.find(head), std::string::npos) << "page " << i + 1 << " lacks " << head;
    }
    // Every camera once, whole: its address and MAC.
    for (const RecordCamera& c : record.cameras) {
        EXPECT_NE(text.find(c.address + " "), std::string::npos) << c.address;
        EXPECT_NE(text.find(c.mac), std::string::npos) << c.mac;
    }
    // The first page tells the recorder's details.
    for (const char* detail : {"Camera Installation Record", "Recorder nvr, 2026-12-10 14:32", "eth1: 192.168.1.1",
                               "eth0: 10.20.30.2", "pool 192.168.1.100 to 192.168.1.200", "40 clients",
                               "lease 12 hours", "192.168.1.53, 8.8.8.8",
                               "Port: the PoE port, numbered from 1 as on the recorder's back panel", "40 own; none open"})
        EXPECT_NE(pages[0].find(detail), std::string::npos) << detail;
}

// Each camera's password state in its own column of both files, and the first page's counts.
TEST(RecordPasswords, ColumnInBothFilesAndCountsOnTheFirstPage)
{
    InstallationRecord record = recordOf(5);
    // One camera in each state, with unknown twice, so the first page's counts are 1, 1, 1 and 2.
    const PasswordState states[] = {PasswordState::Own, PasswordState::Factory, PasswordState::NotSet,
                                    PasswordState::Unknown, PasswordState::Unknown};
    const char* const words[] = {"own", "factory", "not set", "unknown", "unknown"};
    for (std::size_t i = 0; i < record.cameras.size(); ++i)
        record.cameras[i].passwordState = states[i];

    const auto rows = parsedByPython(recordCsv(record.cameras));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][4], "Password");
    const std::string pdf = pdfText(recordPdf(record));
    for (std::size_t i = 0; i < record.cameras.size(); ++i) {
        EXPECT_EQ(rows[i + 1][4], words[i]);
        // The PDF's row: its MAC after its state, on the same line.
        const std::size_t mac = pdf.find(record.cameras[i].mac);
        ASSERT_NE(mac, std::string::npos);
        // Takes the row's text from just after the preceding newline up to the start of the MAC.
        const std::string line = pdf.substr(pdf.rfind('\n', mac) + 1, mac - pdf.rfind('\n', mac));
        // Spaces on both sides keep a state word from matching inside a longer word.
        EXPECT_NE(line.find(std::string(" ") + words[i] + " "), std::string::npos) << line;
    }
    EXPECT_NE(pdf.find("1 own; open: 1 factory, 1 not set, 2 unknown"), std::string::npos) << pdf;
}

TEST(RecordPdf, NoCameraAndDhcpOffStillMakeOneFiledPage)
{
    InstallationRecord record = recordOf(0);
    // The value-initialised DHCP settings are expected to print as Off.
    record.dhcp = RecordDhcp{};
    const std::string text = pdfText(recordPdf(record));
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
    EXPECT_NE(text.find("No camera was found."), std::string::npos) << text;
    EXPECT_NE(text.find("Off"), std::string::npos) << text;
    EXPECT_EQ(text.find("Page 2"), std::string::npos) << text;
}

TEST(RecordConventions, DatesTimesAndNumbersByLanguage)
{
    struct Case {
        std::string language, when;
        std::vector<std::string> numbers;  // 7, 1000, 12345, 1234567, -4321
    };
    // French groups digits with U+202F, a narrow no-break space. Spanish groups only from five
    // digits, so 1000 stays whole but 12345 becomes 12.345. Italian falls back to the English
    // forms.
    const Case cases[] = {
        {"en", "2027-01-02 03:04", {"7", "1000", "12345", "1234567", "-4321"}},
        {"de", "02.01.2027 03:04", {"7", "1.000", "12.345", "1.234.567", "-4.321"}},
        {"fr", "02/01/2027 03:04", {"7", "1\u202f000", "12\u202f345", "1\u202f234\u202f567", "-4\u202f321"}},
        {"es", "02/01/2027 03:04", {"7", "1000", "12.345", "1.234.567", "-4321"}},
        {"it", "2027-01-02 03:04", {"7", "1000", "12345", "1234567", "-4321"}},  // not ours: as in English
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recordDateTime(at(2027, 1, 2, 3, 4), c.language), c.when) << c.language;
        // recordTime given a language is expected to give the same text as recordDateTime.
        EXPECT_EQ(recordTime(at(2027, 1, 2, 3, 4), c.language), c.when) << c.language;
        const long long values[] = {7, 1000, 12345, 1234567, -4321};
        for (std::size_t i = 0; i < std::size(values); ++i)
            EXPECT_EQ(recordNumber(values[i], c.language), c.numbers[i]) << c.language;
        // 24-hour time whatever the language.
        EXPECT_NE(recordDateTime(at(2027, 1, 2, 23, 59), c.language).find("23:59"), std::string::npos);
        // The file names keep their one form.
        EXPECT_EQ(recordFileNames("nvr", at(2027, 1, 2, 23, 59)).csv, "cameras-nvr-2027-01-02-2359.csv");
    }
}

namespace {

// The record in French, from the French catalogue: the project's own once there is one,
// otherwise a few texts of the report's, compiled here. Gettext is switched in-process as the
// wizard's language choice does, and back to the source texts afterwards.
class FrenchRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        // VELNOR_SOURCE_DIR comes from the build. If the project catalogue cannot be opened, the
        // stream tests false and the few texts below are compiled in its place.
        std::ifstream project(VELNOR_SOURCE_DIR "/po/fr.po");
        std::stringstream text;
        text << project.rdbuf();
        ASSERT_TRUE(catalogue.compile("fr", project ? text.str() : kFewTexts));
        // Switches gettext to French in this process, the way the wizard's language choice does.
        speakInTest("fr");
    }

    // Goes back to the source texts so that later tests in this process read English.
    void TearDown() override { speakInTest("en"); }

    // The text as the French catalogue has it; none may be missing there.
    static std::string french(const char* source)
    {
        // A translation equal to its source counts as missing, because the checks below could not
        // then tell French from English.
        const std::string translated = _(source);
        EXPECT_NE(translated, source) << "no French for " << source;
        return translated;
    }

    static constexpr const char* kFewTexts = R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n > 1);\n"

msgid "Camera Installation Record"
msgstr "Relevé d'installation des caméras"

msgid "Recorder {1}, {2}"
msgstr "Enregistreur {1}, {2}"

msgid "DHCP server"
msgstr "Serveur DHCP"

msgid "Cameras"
msgstr "Caméras"

msgid "Passwords"
msgstr "Mots de passe"

msgid "Page {1} of {2}"
msgstr "Page {1} sur {2}"

msgctxt "camera status"
msgid "Connected"
msgstr "Connectée"
)";

    TestCatalogue catalogue;
};

}  // namespace

TEST_F(FrenchRecord, PdfInFrenchWithFrenchDatesAndTheCsvTheSameBytes)
{
    InstallationRecord record = recordOf(3);
    record.language = "fr";
    // French writes the date day first with slashes, and the time in 24 hours.
    record.when = recordTime(at(2026, 12, 10, 14, 32), record.language);
    EXPECT_EQ(record.when, "10/12/2026 14:32");
    const std::string text = pdfText(recordPdf(record));
    for (const std::string& heading : {french("Camera Installation Record"), french("DHCP server"),
                                       french("Cameras"), french("Passwords")})
        EXPECT_NE(text.find(heading), std::string::npos) << heading << "\n" << text;
    EXPECT_NE(text.find(fill(french("Recorder {1}, {2}"), "nvr", "10/12/2026 14:32")), std::string::npos) << text;
    EXPECT_NE(text.find(fill(french("Page {1} of {2}"), "1", "1")), std::string::npos) << text;
    // Once the title is translated, the English title must not appear anywhere.
    EXPECT_EQ(text.find("Camera Installation Record"), std::string::npos) << text;
    // Nothing cut to fit: no heading, cell or line ends in an ellipsis.
    EXPECT_EQ(text.find("…"), std::string::npos) << text;
    // The cameras' status as the list shows it in French; the CSV keeps the source word.
    const std::string connected = velnorContextText("camera status\004Connected", "Connected");
    EXPECT_NE(connected, "Connected");
    EXPECT_NE(text.find(" " + connected + " "), std::string::npos) << text;

    // The CSV reads the same everywhere, its header row's names included.
    const std::string inFrench = recordCsv(record.cameras);
    // After switching back to English, the CSV must come out byte for byte the same, so neither
    // its header nor its cells depend on the language.
    speakInTest("en");
    EXPECT_EQ(recordCsv(record.cameras), inFrench);
    EXPECT_EQ(inFrench.substr(0, inFrench.find("\r\n")),
              "Number,Port,Model,Status,Password,Mode,Address,Netmask,Gateway,DNS Server,MAC,Firmware");
    EXPECT_NE(inFrench.find(",Connected,own,DHCP,"), std::string::npos) << inFrench;
}

// The report in each of the project's catalogues (once they are in po/): every heading, cell and
// line whole, none cut to fit its place.
class RecordInEachLanguage : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override { speakInTest("en"); }

    TestCatalogue catalogue;
};

TEST_P(RecordInEachLanguage, NothingCutToFit)
{
    // Each language runs only once the project ships po/<language>.po; otherwise it is skipped,
    // not failed.
    std::ifstream project(VELNOR_SOURCE_DIR "/po/" + GetParam() + ".po");
    if (!project)
        GTEST_SKIP() << "no catalogue po/" << GetParam() << ".po";
    std::stringstream po;
    po << project.rdbuf();
    ASSERT_TRUE(catalogue.compile(GetParam(), po.str()));
    speakInTest(GetParam().c_str());
    InstallationRecord record = recordOf(5);
    record.language = GetParam();
    record.when = recordTime(at(2026, 12, 10, 14, 32), record.language);
    const PasswordState states[] = {PasswordState::Own, PasswordState::Factory, PasswordState::NotSet,
                                    PasswordState::Unknown, PasswordState::Unknown};
    // The statuses and the alternating modes put each translated status word and mode into the
    // table, so the widest translations are the ones tested.
    const char* const statuses[] = {"Connected", "Connected", "Need Password", "Not Connected", "Other Network"};
    for (std::size_t i = 0; i < record.cameras.size(); ++i) {
        record.cameras[i].passwordState = states[i];
        record.cameras[i].status = statuses[i];
        record.cameras[i].mode = i % 2 ? "Static" : "DHCP";
    }
    const std::string text = pdfText(recordPdf(record));
    // U+2026 is the ellipsis, which would mark any text cut short to fit.
    EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
    EXPECT_EQ(text.find("Camera Installation Record"), std::string::npos) << text;
}

// The language code names each instance, so a failure shows which catalogue it came from.
INSTANTIATE_TEST_SUITE_P(Catalogues, RecordInEachLanguage, ::testing::Values("de", "fr", "es"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The widest addresses a camera may have fit their columns whole.
TEST(RecordPdf, WidestAddressesFitTheirColumns)
{
    InstallationRecord record = recordOf(1);
    RecordCamera& widest = record.cameras[0];
    widest.address = widest.netmask = widest.gateway = widest.dns = "255.255.255.255";
    widest.mac = "DD:DD:DD:DD:DD:DD";
    const std::string text = pdfText(recordPdf(record));
    EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
    std::size_t whole = 0;
    for (std::size_t at = 0; (at = text.find("255.255.255.255 ", at)) != std::string::npos; ++at)
        ++whole;
    EXPECT_EQ(whole, 4u) << text;
}
