// The transport's limits: protocols, interface, proxy, redirects, answer size and masked traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "camera/curlobject.h"
#include "camera/percent_encoding.h"
#include "camera/redirect_rule.h"
#include "canned_http_server.h"
#include "support/stdout_capture.h"

namespace {

// Nothing listens on port 1 of the loopback: every connection is refused at once.
constexpr const char* kRefusingHost = "127.0.0.1:1";

}  // namespace

TEST(PercentEncoding, EveryByteButTheUnreservedOnes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b&c", "a%20b%26c"},
        {"=?/#%+:@;,", "%3D%3F%2F%23%25%2B%3A%40%3B%2C"},
        {"\t\n\"'", "%09%0A%22%27"},
        {"\xc3\xa9\xff", "%C3%A9%FF"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(percentEncode(plain), encoded) << plain;
        StdoutCapture capture;
        CurlObject transport(kRefusingHost, "", "");
        const std::string fromTransport = transport.EncodeData(plain);
        capture.finish();
        EXPECT_EQ(fromTransport, encoded) << plain;
    }
}

TEST(PercentEncoding, RedirectTargetsOnlySpacesAndNonAscii)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://10.1.1.5/p/a/b c/x?Password=a&b", "http://10.1.1.5/p/a/b%20c/x?Password=a&b"},
        {"/caf\xc3\xa9 %41", "/caf%C3%A9%20%41"},
        {"", ""},
    };
    for (const auto& [target, asked] : cases)
        EXPECT_EQ(encodeUrlSpacesAndNonAscii(target), asked) << target;
}

TEST(CurlObjectTrace, FourArgumentFormMasksEveryPassword)
{
    StdoutCapture capture;
    auto transport = std::make_unique<CurlObject>(std::string(kRefusingHost) + "/set?Password=", "admin",
                                                  "Old&Secret1", "New Secret&2");
    const std::string trace = capture.finish();
    EXPECT_EQ(trace,
              "ENCODED PW: ********\n"
              "mUrl: 127.0.0.1:1/set?Password=********\n"
              "mAuth: admin:********\n");
    for (const char* clear : {"Old", "Secret", "New%20Secret"})
        EXPECT_EQ(trace.find(clear), std::string::npos) << clear;
}

TEST(CurlObjectTrace, EmptyDataLeavesTheUrlAndPrintsNoEncoding)
{
    StdoutCapture capture;
    CurlObject withoutData(std::string(kRefusingHost) + "/set?Password=", "", "", "");
    CurlObject threeArguments(std::string(kRefusingHost) + "/view?a=1", "admin", "secret");
    EXPECT_EQ(capture.finish(),
              "mUrl: 127.0.0.1:1/set?Password=\n"
              "mAuth: :\n"
              "127.0.0.1:1/view?a=1\n");
}

TEST(CurlObjectGet, RefusedConnectionIsAFailedTransfer)
{
    StdoutCapture capture;
    auto transport = std::make_unique<CurlObject>(std::string(kRefusingHost) + "/x", "admin", "secret");
    const bool completed = transport->Get();
    const std::string trace = capture.finish();
    EXPECT_FALSE(completed);
    EXPECT_EQ(transport->GetResponseCode(), 0);
    EXPECT_EQ(transport->GetResponseBody(), "");
    const std::string error = transport->GetLastError();
    EXPECT_FALSE(error.empty());
    EXPECT_NE(trace.find(error + "\n"), std::string::npos) << "the error is traced";
}

TEST(CurlObjectGet, OnlyWebRequestsWhateverTheAddressHolds)
{
    // A hostile discovery reply could make the address a local file or another protocol.
    for (const char* url : {"file:///etc/hostname", "dict://127.0.0.1:1/x", "ftp://127.0.0.1:1/x"}) {
        StdoutCapture capture;
        auto transport = std::make_unique<CurlObject>(url, "", "");
        const bool completed = transport->Get();
        capture.finish();
        EXPECT_FALSE(completed) << url;
        EXPECT_EQ(transport->GetResponseBody(), "") << url;
        EXPECT_FALSE(transport->GetLastError().empty()) << url;
    }
}

TEST(CurlObjectWriter, NoTargetTakesNothing)
{
    char data[] = "abc";
    std::string target = "x";
    EXPECT_EQ(CurlObject::StringWriter(data, 1, 3, nullptr), 0u);
    EXPECT_EQ(CurlObject::StringWriter(data, 1, 3, &target), 3u);
    EXPECT_EQ(target, "xabc");
}

namespace {

std::string answerOfSize(std::size_t total)
{
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    // The length field's own digits are part of the total.
    for (std::size_t digits = 1; digits < 10; ++digits) {
        const std::size_t bodySize = total - head.size() - digits - 4;
        if (std::to_string(bodySize).size() == digits)
            return head + std::to_string(bodySize) + "\r\n\r\n" + std::string(bodySize, 'b');
    }
    return head;
}

}  // namespace

// On a loopback of the test's own, whatever namespace an earlier test in this process left it in.
class CurlObjectLimit : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(loopback_.ready()) << "needs root"; }

private:
    PrivateLoopback loopback_;
};

TEST_F(CurlObjectLimit, HeadersAndBodyUpToOneMebibyteAndNotAByteMore)
{
    for (const std::size_t total : {CurlObject::kMaxAnswerBytes, CurlObject::kMaxAnswerBytes + 1}) {
        const std::string answer = answerOfSize(total);
        ASSERT_EQ(answer.size(), total);
        CannedHttpServer server(answer);
        StdoutCapture capture;
        auto transport = std::make_unique<CurlObject>(server.address() + "/x", "", "");
        const bool completed = transport->Get();
        capture.finish();
        const std::size_t kept = transport->GetResponseHeader().size() + transport->GetResponseBody().size();
        if (total <= CurlObject::kMaxAnswerBytes) {
            EXPECT_TRUE(completed) << transport->GetLastError();
            EXPECT_EQ(kept, total);
        } else {
            EXPECT_FALSE(completed);
            EXPECT_EQ(transport->GetLastError(), "answer larger than 1048576 bytes, transfer stopped");
            EXPECT_LE(kept, CurlObject::kMaxAnswerBytes);
        }
    }
}

TEST_F(CurlObjectLimit, FloodOfHeadersIsStopped)
{
    std::string answer = "HTTP/1.1 200 OK\r\n";
    while (answer.size() <= 2 * CurlObject::kMaxAnswerBytes)
        answer += "X-Padding: " + std::string(1000, 'p') + "\r\n";
    CannedHttpServer server(answer + "Content-Length: 0\r\n\r\n");
    StdoutCapture capture;
    auto transport = std::make_unique<CurlObject>(server.address() + "/x", "", "");
    const bool completed = transport->Get();
    capture.finish();
    EXPECT_FALSE(completed);
    EXPECT_FALSE(transport->GetLastError().empty());
    EXPECT_LE(transport->GetResponseHeader().size(), CurlObject::kMaxAnswerBytes);
}

TEST(RedirectRule, OnlyTheSameCameraOverHttp)
{
    const std::string camera = "192.168.1.64/kvt-cgi/security.cgi?msubmenu=users&Password=x";
    const std::pair<std::string, bool> cases[] = {
        {"http://192.168.1.64/kvt-cgi/other.cgi?a=1", true},
        {"http://192.168.1.64:80/other", true},
        {"http://192.168.1.64:8080/other", false},
        {"https://192.168.1.64/other", false},
        {"http://192.168.1.65/other", false},
        {"http://camera.example/other", false},
        {"http://admin@192.168.1.64/other", false},
        {"http://admin:secret@192.168.1.64/other", false},
        {"ftp://192.168.1.64/other", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& [target, followed] : cases)
        EXPECT_EQ(sameCameraOverHttp(camera, target), followed) << target;
    EXPECT_TRUE(sameCameraOverHttp("127.0.0.1:8080/x", "http://127.0.0.1:8080/y"));
    EXPECT_FALSE(sameCameraOverHttp("127.0.0.1:8080/x", "http://127.0.0.1/y"));
}

TEST(RedirectRule, TracedTargetEndsBeforeItsQuery)
{
    EXPECT_EQ(withoutQuery("http://10.1.1.5/set?Password=New%20Pw"), "http://10.1.1.5/set");
    EXPECT_EQ(withoutQuery("http://10.1.1.5/a#b?c"), "http://10.1.1.5/a");
    EXPECT_EQ(withoutQuery("http://10.1.1.5/a"), "http://10.1.1.5/a");
}

TEST(CurlObjectTrace, ErrorTextOfTheLibraryIsMasked)
{
    // A host the library cannot resolve is quoted in its error text; here that host is a password.
    PrivateLoopback loopback;
    ASSERT_TRUE(loopback.ready()) << "needs root";
    const std::string password = "Host-Pw-7";
    struct Case {
        const char* name;
        std::unique_ptr<CurlObject> transport;
    };
    Case cases[2] = {{"current password", nullptr}, {"new password", nullptr}};
    StdoutCapture capture;
    cases[0].transport = std::make_unique<CurlObject>(password + "/x", "admin", password);
    cases[1].transport = std::make_unique<CurlObject>(password + "/set?Password=", "admin", "Old-1", password);
    for (Case& c : cases) {
        EXPECT_FALSE(c.transport->Get()) << c.name;
        EXPECT_EQ(c.transport->GetLastError(), "Could not resolve host: ********") << c.name;
    }
    const std::string trace = capture.finish();
    EXPECT_EQ(trace.find(password), std::string::npos) << trace;
    EXPECT_NE(trace.find("Could not resolve host: ********\n"), std::string::npos) << trace;
}

namespace {

const std::string kCameraOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK";

std::string redirectTo(const std::string& location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace

class CurlObjectRedirect : public CurlObjectLimit {};
class CurlObjectProxy : public CurlObjectLimit {};

TEST_F(CurlObjectRedirect, OffTheCameraNothingIsFollowedAndTheRequestFails)
{
    CannedHttpServer elsewhere(kCameraOk);
    const std::string self = CannedHttpServer::kSelf;
    const std::string query = "?Password=New%20Pw&Token=Q7";
    const std::pair<const char*, std::string> cases[] = {
        {"other port", "http://" + elsewhere.address() + "/set" + query},
        {"https", "https://" + self + "/set" + query},
        {"user information", "http://admin@" + self + "/set" + query},
        {"other scheme", "ftp://" + self + "/set" + query},
    };
    for (const auto& [name, location] : cases) {
        SCOPED_TRACE(name);
        CannedHttpServer camera(redirectTo(location));
        StdoutCapture capture;
        auto transport = std::make_unique<CurlObject>(camera.address() + "/set?Password=", "admin", "Cur-1",
                                                      "New Pw");
        const bool completed = transport->Get();
        const std::string trace = capture.finish();
        EXPECT_FALSE(completed);
        EXPECT_EQ(transport->GetResponseBody(), "");
        EXPECT_EQ(camera.connections(), 1u);
        const std::string error = transport->GetLastError();
        EXPECT_EQ(error.rfind("redirect off the camera, not followed: ", 0), 0u) << error;
        EXPECT_NE(trace.find(error + "\n"), std::string::npos) << trace;
        for (const char* hidden : {"Q7", "New"})
            EXPECT_EQ(trace.find(hidden), std::string::npos) << hidden << " in " << trace;
    }
    EXPECT_EQ(elsewhere.connections(), 0u);
}

TEST_F(CurlObjectRedirect, OnTheSameCameraAtMostThreeTimes)
{
    const std::string again = redirectTo("http://" + std::string(CannedHttpServer::kSelf) + "/next?Token=Q7");
    const std::string relative = redirectTo("/next?Token=Q7");
    {
        CannedHttpServer camera({again, relative, again, kCameraOk});
        StdoutCapture capture;
        auto transport = std::make_unique<CurlObject>(camera.address() + "/x", "", "");
        const bool completed = transport->Get();
        const std::string trace = capture.finish();
        EXPECT_TRUE(completed) << transport->GetLastError();
        EXPECT_EQ(transport->GetResponseCode(), 200);
        EXPECT_EQ(transport->GetResponseBody(), "OK") << "the answer is the last hop's";
        EXPECT_EQ(camera.connections(), 4u);
        const std::string hop = "redirect to http://" + camera.address() + "/next\n";
        std::size_t hops = 0;
        for (auto at = trace.find(hop); at != std::string::npos; at = trace.find(hop, at + 1))
            ++hops;
        EXPECT_EQ(hops, 3u) << trace;
    }
    {
        CannedHttpServer camera({again, again, again, again, kCameraOk});
        StdoutCapture capture;
        auto transport = std::make_unique<CurlObject>(camera.address() + "/x", "", "");
        const bool completed = transport->Get();
        capture.finish();
        EXPECT_FALSE(completed);
        EXPECT_EQ(transport->GetResponseBody(), "");
        EXPECT_EQ(camera.connections(), 4u) << "the fourth redirect is not followed";
        EXPECT_EQ(transport->GetLastError(),
                  "more than 3 redirects, not followed: http://" + camera.address() + "/next");
    }
}

TEST_F(CurlObjectProxy, ProxyOfTheEnvironmentIsNeverUsed)
{
    // The listener named as the proxy would see the whole URL, a new password included.
    CannedHttpServer proxy(kCameraOk);
    CannedHttpServer camera(kCameraOk);
    const std::string proxyUrl = "http://" + proxy.address();
    const char* const variables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
    for (const char* variable : variables)
        setenv(variable, proxyUrl.c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    StdoutCapture capture;
    auto transport = std::make_unique<CurlObject>(camera.address() + "/set?Password=", "admin", "Cur-1", "New-2");
    const bool completed = transport->Get();
    capture.finish();
    for (const char* variable : variables)
        unsetenv(variable);
    EXPECT_TRUE(completed) << transport->GetLastError();
    EXPECT_EQ(camera.connections(), 1u);
    EXPECT_EQ(proxy.connections(), 0u);
}

// The transport's packets leave through the interface it is bound to only: a request that cannot
// be bound there sends nothing, whatever the routing table offers.
TEST_F(CurlObjectLimit, BoundToItsInterfaceOrNothingIsSent)
{
    struct Case {
        const char* interfaceName;
        bool completed;
        const char* reason;  // the system's, after the address, when the device could not be tied
    };
    for (const Case& c : {Case{"lo", true, ""}, Case{"eth9", false, " (eth9: No such device)"}, Case{"", false, ""}}) {
        SCOPED_TRACE(c.interfaceName);
        CannedHttpServer camera(kCameraOk);
        StdoutCapture capture;
        auto transport = std::make_unique<CurlObject>(camera.address() + "/set?Password=", "admin", "Cur-1", "New-2");
        transport->BindToInterface(c.interfaceName);
        const bool completed = transport->Get();
        const std::string trace = capture.finish();
        EXPECT_EQ(completed, c.completed) << transport->GetLastError();
        EXPECT_EQ(camera.connections(), c.completed ? 1u : 0u);
        if (c.completed)
            continue;
        EXPECT_TRUE(transport->GaveNoAnswer());
        EXPECT_EQ(transport->GetLastError(), "not on the camera network, nothing sent: " + camera.address() + c.reason);
        EXPECT_NE(trace.find(transport->GetLastError() + "\n"), std::string::npos) << trace;
    }
}

// A camera moving a page whose path holds the password: the transport re-encodes the target
// itself (a space as "%20", the slash as it is), and the trace still shows only the mask.
TEST_F(CurlObjectRedirect, PasswordInTheTargetsPathIsMaskedInTheTransportsOwnEncoding)
{
    const std::string password = "a/b c";
    CannedHttpServer camera({redirectTo("http://" + std::string(CannedHttpServer::kSelf) + "/p/" + password + "/x"),
                             kCameraOk});
    StdoutCapture capture;
    auto transport = std::make_unique<CurlObject>(camera.address() + "/set?Password=", "admin", "Cur-1", password);
    transport->BindToInterface("lo");
    const bool completed = transport->Get();
    const std::string trace = capture.finish();
    EXPECT_TRUE(completed) << transport->GetLastError();
    EXPECT_NE(trace.find("redirect to http://" + camera.address() + "/p/********/x\n"), std::string::npos) << trace;
    for (const char* clear : {"a/b", "b%20c", "b c"})
        EXPECT_EQ(trace.find(clear), std::string::npos) << clear << " in " << trace;
}

// A password holding a raw "#" and "?" echoed in a redirect's path: the trace masks the target
// before it leaves out the query, so no piece of the password shows, whichever password it is
// and whether the redirect is followed or refused.
TEST_F(CurlObjectRedirect, PasswordWithHashAndQuestionMarkInTheTargetIsMaskedWhole)
{
    const std::string password = "Kx#Qz?Vw";
    struct Case {
        const char* name;
        bool newPassword;  // the request's new password rather than its login's
        bool sameCamera;
    };
    for (const Case& c : {Case{"login's, followed", false, true}, Case{"new, followed", true, true},
                          Case{"new, off the camera", true, false}}) {
        SCOPED_TRACE(c.name);
        CannedHttpServer elsewhere(kCameraOk);
        const std::string host = c.sameCamera ? std::string(CannedHttpServer::kSelf) : elsewhere.address();
        CannedHttpServer camera({redirectTo("http://" + host + "/p/" + password + "/x"), kCameraOk});
        StdoutCapture capture;
        auto transport = c.newPassword ? std::make_unique<CurlObject>(camera.address() + "/set?Password=", "admin",
                                                                      "Cur-1", password)
                                       : std::make_unique<CurlObject>(camera.address() + "/x", "admin", password);
        const bool completed = transport->Get();
        const std::string trace = capture.finish();
        EXPECT_EQ(completed, c.sameCamera) << transport->GetLastError();
        const std::string shown = "http://" + (c.sameCamera ? camera.address() : elsewhere.address()) + "/p/********/x";
        const std::string line = (c.sameCamera ? "redirect to " : "redirect off the camera, not followed: ") + shown;
        EXPECT_NE(trace.find(line + "\n"), std::string::npos) << trace;
        for (const char* piece : {"Kx", "Qz", "Vw"})
            EXPECT_EQ(trace.find(piece), std::string::npos) << piece << " in " << trace;
        EXPECT_EQ(elsewhere.connections(), 0u);
    }
}
