// Each camera request's URL, the status check, and passwords masked in every trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_requests.h"
#include "camera/trace_mask.h"
#include "canned_http_server.h"
#include "support/stdout_capture.h"

// Only 200 may count as authorized: the list holds informational, other 2xx, redirect, client and
// server error codes, plus 0 and a negative 200, so a range check or one on the absolute value
// would fail.
TEST(IsAuthorized, OnlyStatus200)
{
    // 0 is the code the refused requests below report, so a failed connection must never read as
    // authorized.
    for (int64_t code : {0, 100, 204, 301, 401, 403, 404, 500, -200})
        EXPECT_FALSE(isAuthorized(code)) << code;
    EXPECT_TRUE(isAuthorized(200));
}

namespace {

// Nothing listens on the private loopback: the request is composed and traced, then refused.
const Glib::ustring kCamera = "127.0.0.1";

// One request under test. `name` also names the generated test and is all `PrintTo` shows, and
// `tracedUrl` must appear in the captured output as a whole line.
struct UrlCase {
    const char* name;
    // Held as a callable so the request runs inside the test body, after `SetUp` has brought the
    // loopback up and while stdout is being captured.
    std::function<corvexPacket()> send;
    std::string tracedUrl;  // passwords in it are masked
};

// gtest calls this to describe a failing parameter; printing the name alone keeps the message
// readable instead of dumping the struct's bytes.
void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

// Requests go to a loopback of the test's own, where a camera can have the web's own port.
class OnPrivateLoopback {
protected:
    // A fatal failure raised here from `SetUp` makes gtest skip the test body, so the requests
    // never run outside the private namespace.
    void requireLoopback() { ASSERT_TRUE(loopback_.ready()) << "needs root"; }

private:
    // Built as a base-class member before the fixture's `SetUp` runs; its destructor puts the
    // camera network and namespace back after each test.
    PrivateLoopback loopback_;
};

// Inherits the loopback protectedly so `SetUp` can call `requireLoopback` without exposing it to
// the parameterized base.
class RequestUrl : public testing::TestWithParam<UrlCase>, protected OnPrivateLoopback {
protected:
    void SetUp() override { requireLoopback(); }
};
class GetStatus : public testing::Test, protected OnPrivateLoopback {
protected:
    void SetUp() override { requireLoopback(); }
};
// Shares `GetStatus`'s `SetUp`; the separate name only groups the password-change trace tests.
class ChangePasswordTrace : public GetStatus {};

TEST_P(RequestUrl, ComposedAsTheCameraExpectsIt)
{
    const UrlCase& c = GetParam();
    StdoutCapture capture;
    // Nothing listens on `kCamera`, so the request is traced and then fails.
    const corvexPacket packet = c.send();
    const std::string trace = capture.finish();
    // Appending the newline makes the URL end its line, so a query with extra trailing fields
    // would not match.
    EXPECT_NE(trace.find(c.tracedUrl + "\n"), std::string::npos) << trace;
    EXPECT_EQ(packet.body, "");
    // A refused connection yields code 0 and an empty body.
    EXPECT_EQ(packet.code, 0);
    // Only the typed forms are searched here; encoded forms are covered by the `MaskPasswords`
    // cases.
    for (const char* clear : {"Current1", "Fresh&Pw"})
        EXPECT_EQ(trace.find(clear), std::string::npos) << clear;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestUrl,
    testing::Values(
        UrlCase{"DeviceInfo", [] { return getCorvexData(0, kCamera, "admin", "Current1"); },
                "127.0.0.1/kvt-cgi/system.cgi?msubmenu=deviceinfo&action=view"},
        UrlCase{"InterfaceView", [] { return getCorvexData(1, kCamera, "admin", "Current1"); },
                "127.0.0.1/kvt-cgi/network.cgi?msubmenu=interface&action=view"},
        UrlCase{"DnsView", [] { return getCorvexDNS(kCamera, "admin", "Current1"); },
                "127.0.0.1/kvt-cgi/network.cgi?msubmenu=dns&action=view"},
        UrlCase{"DnsSet", [] { return setCorvexDNS(kCamera, "admin", "Current1", "8.8.8.8"); },
                "127.0.0.1/kvt-cgi/network.cgi?msubmenu=dns&action=set&PrimaryDNS=8.8.8.8"},
        UrlCase{"SetDhcp", [] { return postCorvexSetDhcp(kCamera, "admin", "Current1"); },
                "127.0.0.1/kvt-cgi/network.cgi?msubmenu=interface&action=set&IPv4Type=DHCP"},
        UrlCase{"SetStaticPrefix24",
                [] { return postCorvexSetStatic(kCamera, "admin", "Current1", "192.168.1.50", "192.168.1.1",
                                                "255.255.255.0"); },
                "127.0.0.1/kvt-cgi/network.cgi?msubmenu=interface&action=set&IPv4Type=Manual"
                "&IPv4Address=192.168.1.50&IPv4PrefixLength=24&IPv4Gateway=192.168.1.1"},
        UrlCase{"SetStaticPrefix16",
                [] { return postCorvexSetStatic(kCamera, "admin", "Current1", "10.1.2.3", "", "255.255.0.0"); },
                "127.0.0.1/kvt-cgi/network.cgi?msubmenu=interface&action=set&IPv4Type=Manual"
                "&IPv4Address=10.1.2.3&IPv4PrefixLength=16&IPv4Gateway="},
        UrlCase{"SetStaticFieldsEncoded",
                [] { return postCorvexSetStatic(kCamera, "admin", "Current1", "192.168.1.50&x=1",
                                                "192.168.1.1&IPv4Type=DHCP", "255.255.255.0"); },
                "127.0.0.1/kvt-cgi/network.cgi?msubmenu=interface&action=set&IPv4Type=Manual"
                "&IPv4Address=192.168.1.50%26x%3D1&IPv4PrefixLength=24&IPv4Gateway=192.168.1.1%26IPv4Type%3DDHCP"},
        UrlCase{"InitialPassword", [] { return postCorvexSetPassword(kCamera, "Fresh&Pw"); },
                "mUrl: 127.0.0.1/init-cgi/pw_init.cgi?msubmenu=setinitpassword&action=set&Password=********"},
        UrlCase{"ChangeAdminIsIndex0",
                [] { return postCorvexChangePassword(kCamera, "admin", "Current1", "Fresh&Pw"); },
                "mUrl: 127.0.0.1/kvt-cgi/security.cgi?msubmenu=users&action=update"
                "&Index=0&UserID=admin&Password=********"},
        UrlCase{"ChangeOtherCaseIsIndex1",
                [] { return postCorvexChangePassword(kCamera, "Admin", "Current1", "Fresh&Pw"); },
                "mUrl: 127.0.0.1/kvt-cgi/security.cgi?msubmenu=users&action=update"
                "&Index=1&UserID=Admin&Password=********"},
        UrlCase{"ChangeUserIdEncoded",
                [] { return postCorvexChangePassword(kCamera, "op&Index=0", "Current1", "Fresh&Pw"); },
                "mUrl: 127.0.0.1/kvt-cgi/security.cgi?msubmenu=users&action=update"
                "&Index=1&UserID=op%26Index%3D0&Password=********"}),
    [](const testing::TestParamInfo<UrlCase>& info) { return info.param.name; });

// Only a dotted address may go into the DNS query unencoded: anything else is never sent.
TEST_F(GetStatus, DnsServerOtherThanADottedAddressIsNeverSent)
{
    // Listens on port 80 because the request takes a bare address; Content-Length 2 matches the
    // body "OK".
    CannedHttpServer camera("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK", CannedHttpServer::kWebPort);
    // Each value is refused: an injected field, a second PrimaryDNS, a host name, three octets, a
    // trailing space and the empty string.
    for (const char* dns : {"8.8.8.8&x=1", "8.8.8.8&PrimaryDNS=1.1.1.1", "dns.example", "8.8.8", "8.8.8.8 ", ""}) {
        StdoutCapture capture;
        const corvexPacket packet = setCorvexDNS(camera.address(), "admin", "Current1", dns);
        const std::string trace = capture.finish();
        EXPECT_EQ(packet.code, 0) << dns;
        // The whole trace must be exactly this one line, so not even the URL is printed for a
        // refused value.
        EXPECT_EQ(trace, "not a DNS server address, nothing sent\n") << dns;
    }
    // Zero connections proves that none of the six values reached the server.
    EXPECT_EQ(camera.connections(), 0u);
    StdoutCapture capture;
    // Control case: a dotted address does connect and gets the canned 200, showing that the zero
    // above was not a dead server.
    EXPECT_EQ(setCorvexDNS(camera.address(), "admin", "Current1", "8.8.8.8").code, 200);
    capture.finish();
    EXPECT_EQ(camera.connections(), 1u);
}

TEST_F(GetStatus, NoAnswerIsNotConnected)
{
    StdoutCapture capture;
    // With nothing listening, the status check fails and the status reads "Not Connected".
    EXPECT_EQ(getStatus(kCamera), "Not Connected");
    EXPECT_NE(capture.finish().find("127.0.0.1/init-cgi/pw_init.cgi?msubmenu=statuscheck&action=view\n"),
              std::string::npos);
}

// A refused change traces its failure with code 0. The request header line must come before that
// line, and the end mark, with its space before the newline, must be the trace's last bytes.
TEST_F(ChangePasswordTrace, FailureTracesCodeAndEnd)
{
    StdoutCapture capture;
    postCorvexChangePassword(kCamera, "admin", "Current1", "Fresh&Pw");
    const std::string trace = capture.finish();
    const auto error = trace.find("change pw error: 0\n");
    ASSERT_NE(error, std::string::npos) << trace;
    EXPECT_LT(trace.find("CHANGE PW REQ------\n"), error);
    const std::string end = "\n/////////////-----END------///////// \n";
    // Guards the `substr` below: for a shorter trace, size minus end size would wrap around and
    // `substr` would throw.
    ASSERT_GE(trace.size(), end.size());
    EXPECT_EQ(trace.substr(trace.size() - end.size()), end) << "the end mark comes last";
}

// A failed request's error text stands twice: once from the transport, then on a line of its own
// after the request's failure line; masked both times, also where it quotes a password.
TEST_F(ChangePasswordTrace, ErrorTextTwiceOnALineOfItsOwnMasked)
{
    struct Case {
        const char* name;
        // An empty answer means no server is started, so the connection is refused.
        std::string answer;  // none: nothing listens, the connection is refused
        const char* errorStart;
    };
    // The redirect's Location holds the new password percent-encoded, so the expected error text
    // shows it masked.
    const Case cases[] = {
        {"refused", "", "Failed to connect to 127.0.0.1"},
        {"redirect quoting the new password",
         "HTTP/1.1 302 Found\r\nLocation: http://10.9.9.9/Fresh%26Pw\r\nContent-Length: 0\r\n\r\n",
         "redirect off the camera, not followed: http://10.9.9.9/********"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a `unique_ptr` so the server lives through one iteration only and frees port 80
        // before the next.
        std::unique_ptr<CannedHttpServer> camera;
        if (!c.answer.empty())
            camera = std::make_unique<CannedHttpServer>(c.answer, CannedHttpServer::kWebPort);
        StdoutCapture capture;
        postCorvexChangePassword(kCamera, "admin", "Current1", "Fresh&Pw");
        const std::string trace = capture.finish();

        const std::string failure = "change pw error: 0\n";
        const auto after = trace.find(failure);
        ASSERT_NE(after, std::string::npos) << trace;
        const auto start = after + failure.size();
        // Takes the rest of the line after the failure line; if no newline follows, `find` returns
        // npos and `substr` clamps to the end.
        const std::string error = trace.substr(start, trace.find('\n', start) - start);
        // `rfind` at position 0 succeeds only at the very start, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << trace;
        const auto first = trace.find(error + "\n");
        // The earliest copy must come before the failure line, which makes it the transport's own.
        EXPECT_LT(first, after) << "the transport's own line";
        // Searching from start + 1 skips the copy that begins at start, so any further hit is a
        // third copy.
        EXPECT_EQ(trace.find(error + "\n", start + 1), std::string::npos) << "more than twice";
        // The transport's copy must follow a newline, not trail other text on its line.
        EXPECT_EQ(trace[first - 1], '\n') << "on a line of its own";
        // Searching for just "Fresh" also catches partial or encoded forms such as `Fresh%26Pw`.
        for (const char* hidden : {"Fresh", "Current1"})
            EXPECT_EQ(trace.find(hidden), std::string::npos) << hidden << " in " << trace;
    }
}

// "Initialized=False" gives "Need Password" whether it sits between other lines or is the whole
// body without a newline; "Initialized=True" or an empty body gives "Not Connected".
TEST_F(GetStatus, FactoryMarkOnAnyLineOfTheAnswer)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Model=X\nSerial=1\nInitialized=False\nMAC=aa\n", "Need Password"},
        {"Initialized=False", "Need Password"},
        {"Model=X\nInitialized=True\n", "Not Connected"},
        {"", "Not Connected"},
    };
    for (const auto& [body, status] : cases) {
        // Content-Length is computed from the body, so the empty case sends "Content-Length: 0".
        CannedHttpServer camera("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body,
                                CannedHttpServer::kWebPort);
        StdoutCapture capture;
        const std::string got = getStatus(camera.address());
        capture.finish();
        EXPECT_EQ(got, status) << body;
    }
}

struct MaskCase {
    const char* name;
    std::string text;
    std::vector<std::string> passwords;
    std::string masked;
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskPasswords : public testing::TestWithParam<MaskCase> {};

// Each password must yield exactly this set of forms, in any order. An empty password yields none,
// and "Lab-Pw-1" yields only itself since nothing in it encodes. "a b" adds `%20` and `+`, "%"
// adds `%25`, and "x/y z" combines upper or lower hex with `%20` or `+`. It also adds the redirect
// form that encodes only the space and the JSON form that escapes the slash.
TEST(PasswordForms, EveryEncodingARequestOrAnEchoCanHold)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"Lab-Pw-1", {"Lab-Pw-1"}},
        {"a b", {"a b", "a%20b", "a+b"}},
        {"x/y z", {"x%2Fy%20z", "x%2Fy+z", "x%2fy%20z", "x%2fy+z", "x/y z", "x/y%20z", "x\\/y z"}},
        {"%", {"%", "%25"}},
        {"a&b\"", {"a&b\"", "a%26b%22", "a&amp;b&quot;", "a&b\\\""}},
        {"\xc3\xa9\t", {"\xc3\xa9\t", "%C3%A9%09", "%c3%a9%09", "%C3%A9\t", "\xc3\xa9\\u0009"}},
    };
    for (const auto& [password, forms] : cases) {
        std::vector<std::string> got = passwordForms(password);
        // Both sides are sorted so order is free, but a duplicate form would still make the
        // vectors differ.
        std::sort(got.begin(), got.end());
        std::vector<std::string> expected = forms;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << password;
    }
}

TEST_P(MaskPasswords, EveryFormOfEveryPasswordAndNothingElse)
{
    const MaskCase& c = GetParam();
    // Replaces every listed form of every password in the text and leaves the rest as it is.
    EXPECT_EQ(maskPasswords(c.text, c.passwords), c.masked);
}

// Every match becomes exactly eight asterisks, so two adjacent matches of "a&b" give sixteen. The
// longer password is masked whole before the shorter inside it, and the mask is not scanned again,
// so "*" turns "a*b" into "a********b". A `+` in a password is literal: it matches `+`, `%2B` and
// `%2b` but not a space. Text that only resembles an encoding, such as `&ampb` or `%2`, stays as
// it is.
INSTANTIATE_TEST_SUITE_P(
    Texts, MaskPasswords,
    testing::Values(
        MaskCase{"Typed", "User=admin\nPassword=Lab-Pw-1\n", {"Lab-Pw-1"}, "User=admin\nPassword=********\n"},
        MaskCase{"Encoded", "GET /x?Password=New%20Pw%262 HTTP/1.1", {"New Pw&2"},
                 "GET /x?Password=******** HTTP/1.1"},
        MaskCase{"TypedAndEncodedEveryTime", "a&b a%26b a&ba&b", {"a&b"}, "******** ******** ****************"},
        MaskCase{"EachOfSeveral", "old=Old-1 new=New-2", {"Old-1", "New-2"}, "old=******** new=********"},
        MaskCase{"EmptyPasswordMasksNothing", "Initialized=False\n", {"", ""}, "Initialized=False\n"},
        MaskCase{"NoPasswords", "Initialized=False\n", {}, "Initialized=False\n"},
        MaskCase{"OneInsideAnotherNotByHalves", "Pw-12345 then Pw-1", {"Pw-1", "Pw-12345"},
                 "******** then ********"},
        MaskCase{"EncodedInsideAnother", "x%20y and x y", {"x y", "x%20y"}, "******** and ********"},
        MaskCase{"NoPasswordInText", "Model=LAB-IPC-2100\n", {"Lab-Pw-1"}, "Model=LAB-IPC-2100\n"},
        MaskCase{"MaskIsNotMaskedAgain", "a*b", {"*"}, "a********b"},
        MaskCase{"PasswordAtEitherEnd", "Pw9 Pw", {"Pw9"}, "******** Pw"},
        MaskCase{"LowerCaseHexAndPlusForSpace",
                 "a New+Pw%2F%3D b New%20Pw%2f%3d c New+Pw%2f%3d d New%20Pw%2F%3D", {"New Pw/="},
                 "a ******** b ******** c ******** d ********"},
        MaskCase{"PlusOnlyStandsForASpace", "a+b a%2Bb a%2bb a b", {"a+b"}, "******** ******** ******** a b"},
        // The transport's own re-encoding of a redirect's target: spaces and non-ASCII encoded, the
        // rest as typed.
        MaskCase{"RedirectTargetReEncoded", "redirect to http://192.168.1.64/p/a/b%20c/x", {"a/b c"},
                 "redirect to http://192.168.1.64/p/********/x"},
        MaskCase{"RedirectTargetNonAscii", "/p/%C3%A9t%C3%A9 1/x", {"\xc3\xa9t\xc3\xa9 1"}, "/p/********/x"},
        // Answers echoing the password HTML- or JSON-escaped.
        MaskCase{"HtmlNamedEntities", "<td>a&amp;b</td><td>&lt;x&gt;&quot;y&apos;</td>", {"a&b", "<x>\"y'"},
                 "<td>********</td><td>********</td>"},
        MaskCase{"HtmlNumericEntities", "v=a&#38;b w=a&#x26;b u=caf&#233;", {"a&b", "caf\xc3\xa9"},
                 "v=******** w=******** u=********"},
        MaskCase{"JsonEscapes", R"({"pw":"a\/b","q":"say \"hi\" \\o\/","t":"x\ty"})", {"a/b", R"(say "hi" \o/)", "x\ty"},
                 R"({"pw":"********","q":"********","t":"********"})"},
        MaskCase{"JsonUnicodeEscapes", R"({"a":"caf\u00e9","b":"\ud83d\ude00!"})", {"caf\xc3\xa9", "\xf0\x9f\x98\x80!"},
                 R"({"a":"********","b":"********"})"},
        MaskCase{"FormsMixedWithinOnePassword", "a%2F&amp;b\\/c+d", {"a/&b/c d"}, "********"},
        // What only resembles an encoding is text like any other.
        MaskCase{"BrokenEncodingsAreNotReadAsTheCharacter", "a&ampb a&#38b a%2 a\\u26 a&b", {"a&b"},
                 "a&ampb a&#38b a%2 a\\u26 ********"},
        MaskCase{"PasswordHoldingAnEncodingAsTyped", "x=%41&amp; y=A&", {"%41&amp;", "A&"}, "x=******** y=********"}),
    [](const testing::TestParamInfo<MaskCase>& info) { return info.param.name; });

namespace {

struct EchoCase {
    const char* name;
    // Takes the server's address, which is known only once the canned server listens.
    std::function<corvexPacket(const std::string& camera)> send;
    std::string tracedAnswer;
};

void PrintTo(const EchoCase& c, std::ostream* os)
{
    *os << c.name;
}

// A camera that echoes passwords, as typed and encoded.
const std::string kEchoBody = "Current=Cur&1 Cur%261\nNew=New Pw New%20Pw\nModel=LAB-IPC-2100";

}  // namespace

class AnswerTrace : public testing::TestWithParam<EchoCase>, protected OnPrivateLoopback {
protected:
    void SetUp() override { requireLoopback(); }
};

TEST_P(AnswerTrace, PasswordsOfTheRequestAreMaskedInTheTracedAnswer)
{
    // The server echoes both passwords in typed and encoded form.
    CannedHttpServer camera("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kEchoBody.size()) +
                            "\r\n\r\n" + kEchoBody, CannedHttpServer::kWebPort);
    StdoutCapture capture;
    const corvexPacket packet = GetParam().send(camera.address());
    const std::string trace = capture.finish();

    // Masking applies to the trace only: the caller still gets the answer with code 200 and the
    // body byte for byte.
    EXPECT_EQ(packet.code, 200);
    EXPECT_EQ(packet.body, kEchoBody) << "the answer itself stays whole";
    // The masked answer must fill a whole line after "readbuf: ".
    EXPECT_NE(trace.find("\nreadbuf: " + GetParam().tracedAnswer + "\n"), std::string::npos) << trace;
}

// Each request masks only the passwords it carried: a view masks the login's "Cur&1" and its `%26`
// form, setting the initial password masks only "New Pw" and its `%20` form, and a change masks
// both.
INSTANTIATE_TEST_SUITE_P(
    Requests, AnswerTrace,
    testing::Values(
        // Only the passwords the request carried are known to be passwords.
        EchoCase{"ViewWithCredentials",
                 [](const std::string& camera) {
                     return getCorvexData(kDeviceInfoView, camera, "admin", "Cur&1");
                 },
                 "Current=******** ********\nNew=New Pw New%20Pw\nModel=LAB-IPC-2100"},
        EchoCase{"InitialPassword", [](const std::string& camera) { return postCorvexSetPassword(camera, "New Pw"); },
                 "Current=Cur&1 Cur%261\nNew=******** ********\nModel=LAB-IPC-2100"},
        EchoCase{"ChangePassword",
                 [](const std::string& camera) {
                     // Carries both the login and the new password, so all four echoed forms are
                     // expected masked.
                     return postCorvexChangePassword(camera, "admin", "Cur&1", "New Pw");
                 },
                 "Current=******** ********\nNew=******** ********\nModel=LAB-IPC-2100"}),
    [](const testing::TestParamInfo<EchoCase>& info) { return info.param.name; });
