// PoE control through the lab's driver stand-in, and discovery scans on the lab's camera network.
// The request goes out as a real broadcast on eth1 and the simulated cameras answer over the
// bridge, while the test adds crafted datagrams of its own to the same reply port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../camera/lab_support.h"
#include "camera/camera_requests.h"
#include "discovery/discovery.h"
#include "network/camera_network.h"
#include "ports/find_ports.h"
#include "ports/poe.h"
#include "support/stdout_capture.h"
#include "utils/main_loop_wait.h"
#include "utils/unique_fd.h"

namespace {

constexpr const char* kCameraBroadcast = "192.168.1.255";
constexpr uint16_t kRequestPort = 7701;
constexpr uint16_t kReplyPort = 7711;
constexpr std::size_t kMessage = 334;

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return to;
}

// The recorder's reply port on its camera interface, where only the camera network's hosts
// reach it: replies sent from a camera's namespace arrive there as a camera's do.
constexpr const char* kRecorderCameraSide = "192.168.1.1";

// The recorder's address on the site network, eth0.
constexpr const char* kRecorderSiteSide = "10.20.30.2";
constexpr const char* kSite = "site";

sockaddr_in recorderAt(const char* address, uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address, &to.sin_addr);
    return to;
}

sockaddr_in cameraSide(uint16_t port)
{
    return recorderAt(kRecorderCameraSide, port);
}

// What the recorder's own side of the bridge hears on the request port: the broadcast itself.
UniqueFd requestListener()
{
    UniqueFd listener(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    const int on = 1;
    setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kRequestPort);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        listener.reset();
    return listener;
}

// Every datagram already waiting, after one short wait for the first.
std::vector<std::string> drain(int fd)
{
    std::vector<std::string> datagrams;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{datagrams.empty() ? 1 : 0, 0};
        if (select(fd + 1, &readable, nullptr, nullptr, &wait) <= 0)
            return datagrams;
        char buffer[2048];
        const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
        if (count < 0)
            return datagrams;
        datagrams.emplace_back(buffer, static_cast<std::size_t>(count));
    }
}

std::string craftedReply(const std::string& mac, const std::string& ip, const std::string& model, uint8_t mode)
{
    std::string data(kMessage, '\0');
    data.replace(19, mac.size(), mac);
    data.replace(37, ip.size(), ip);
    data.replace(109, model.size(), model);
    data[132] = static_cast<char>(mode);
    return data;
}

struct Decoded {
    std::string model, status, mode, ip, firmware;
};

struct Scan {
    std::map<std::string, Decoded> byMac;
    int replies = 0;
    DiscoveryCounts counts;
    std::string trace;
};

// One whole scan as the camera list runs it; `meanwhile` runs right after the broadcast.
Scan scan(const std::function<void()>& meanwhile)
{
    Discovery discovery;
    Scan result;
    StdoutCapture capture;
    discovery.SendBroadcastPacket(kCameraBroadcast);
    meanwhile();
    Decoded d;
    std::string mac;
    while (discovery.ReceiveDiscoveryMessage(d.model, d.status, d.mode, d.ip, mac, d.firmware)) {
        result.byMac[mac] = d;
        ++result.replies;
    }
    result.counts = discovery.Counts();
    discovery.CloseSocket();
    result.trace = capture.finish();
    return result;
}

std::string poeLog()
{
    return lab::labDir() + "/poe.log";
}

std::vector<std::string> poeLogOf(pid_t pid, std::size_t since)
{
    const std::string mark = " pid=" + std::to_string(pid) + " ";
    std::vector<std::string> lines;
    std::istringstream in(lab::fileText(poeLog(), since));
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find(mark);
        if (at != std::string::npos)
            lines.push_back(line.substr(at + mark.size()));
    }
    return lines;
}

// The port request's line without its descriptor, which differs from process to process.
std::vector<std::string> withoutDescriptors(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        const auto at = line.find(" fd=");
        if (at != std::string::npos) {
            const auto end = line.find(' ', at + 1);
            line.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
    }
    return lines;
}

// While it lives, the lab's driver stand-in refuses this request ("port=P state=S", or "open")
// as a broken driver would.
class RefusedRequest {
public:
    explicit RefusedRequest(const std::string& request) { std::ofstream(path_) << request << "\n"; }
    RefusedRequest(int port, int state) : RefusedRequest("port=" + std::to_string(port) + " state=" + std::to_string(state)) {}
    ~RefusedRequest() { std::remove(path_.c_str()); }
    RefusedRequest(const RefusedRequest&) = delete;
    RefusedRequest& operator=(const RefusedRequest&) = delete;

private:
    const std::string path_ = lab::labDir() + "/poe.refuse";
};

const char* const kCameras[] = {lab::kFresh, lab::kDefault, lab::kUsers, lab::kOkLine, lab::kHuge, lab::kChunky};

// Sends the datagrams in turn to the reply port from a thread of its own, one per interval, until
// stopped or `limit` have gone: the test's traffic stays bounded whatever the scan does. From the
// recorder over its loopback, from a camera's namespace to the recorder's camera side, or from the
// site ("site") to the recorder's eth0.
class ReplySender {
public:
    ReplySender(std::vector<std::string> datagrams, int limit, std::chrono::milliseconds interval,
                const std::string& fromCamera = "")
        : datagrams_(std::move(datagrams)),
          socket_(fromCamera.empty() ? UniqueFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP))
                                     : lab::socketIn(fromCamera, SOCK_DGRAM))
    {
        EXPECT_TRUE(socket_.valid());
        const sockaddr_in to = fromCamera.empty()   ? loopback(kReplyPort)
                               : fromCamera == kSite ? recorderAt(kRecorderSiteSide, kReplyPort)
                                                     : cameraSide(kReplyPort);
        worker_ = std::thread([this, limit, interval, to] {
            std::unique_lock<std::mutex> lock(mutex_);
            for (int i = 0; i < limit && !stopping_; ++i) {
                const std::string& datagram = datagrams_[static_cast<std::size_t>(i) % datagrams_.size()];
                sendto(socket_.get(), datagram.data(), datagram.size(), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to);
                ++sent_;
                wake_.wait_for(lock, interval, [this] { return stopping_; });
            }
        });
    }
    ~ReplySender() { stop(); }
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;

    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable())
            worker_.join();
    }
    int sent() const { return sent_; }

private:
    const std::vector<std::string> datagrams_;
    UniqueFd socket_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<int> sent_{0};
    std::thread worker_;
};

// How many datagrams the scan read, by its trace; a read that found none shows size -1.
int datagramsRead(const std::string& trace)
{
    int read = 0;
    std::istringstream in(trace);
    std::string line;
    int size = 0;
    while (std::getline(in, line))
        if (std::sscanf(line.c_str(), "recv size=%d", &size) == 1 && size >= 0)
            ++read;
    return read;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every camera loses its discovery datagrams, requests heard and replies sent, at this rate for
// the object's life, with a fixed seed so that a failure can be run again; none afterwards.
class DiscoveryLoss {
public:
    DiscoveryLoss(const std::string& rate, int seed)
    {
        for (const char* camera : kCameras)
            EXPECT_TRUE(lab::setCamera(camera, "discovery_loss=" + rate + " loss_seed=" + std::to_string(seed)))
                << camera;
    }
    ~DiscoveryLoss()
    {
        for (const char* camera : kCameras)
            EXPECT_TRUE(lab::setCamera(camera, "discovery_loss=0")) << camera;
    }
    DiscoveryLoss(const DiscoveryLoss&) = delete;
    DiscoveryLoss& operator=(const DiscoveryLoss&) = delete;
};

std::string macOf(const char* camera)
{
    return lab::state(camera, "s[\"mac\"]");
}

}  // namespace

TEST(LabPoe, SixteenPortRequestsThroughTheDriver)
{
    ASSERT_TRUE(lab::waitAllReady());
    const std::size_t since = lab::fileText(poeLog()).size();
    // Power cycles from before this test must not count as this one's.
    std::map<std::string, std::size_t> eventsBefore;
    for (const char* camera : kCameras)
        eventsBefore[camera] = lab::fileText(lab::cameraFile(camera, "events.log")).size();

    StdoutCapture capture;
    throttle_switchports(0);
    throttle_switchports(1);
    throttle_switchports(2);  // refused before the device is opened
    const std::string trace = capture.finish();

    int fd = -1;
    ASSERT_EQ(std::sscanf(trace.c_str(), "fd: %d", &fd), 1) << trace;
    ASSERT_GE(fd, 0);
    std::string expectedTrace;
    std::vector<std::string> expectedLog;
    for (int state : {0, 1}) {
        expectedTrace += "fd: " + std::to_string(fd) + "\ncmd: -1073217280\n";
        // Close-on-exec, as the stand-in's own descriptor shows it.
        expectedLog.push_back("open /dev/poe fd=" + std::to_string(fd) + " cloexec=1");
        for (int port = 0; port < 16; ++port) {
            expectedTrace += "ret: 0\n";
            expectedLog.push_back("ioctl fd=" + std::to_string(fd) + " port=" + std::to_string(port) +
                                  " state=" + std::to_string(state) + " ret=0");
        }
        expectedLog.push_back("close fd=" + std::to_string(fd));
    }
    EXPECT_EQ(trace, expectedTrace);
    EXPECT_EQ(poeLogOf(getpid(), since), expectedLog);

    // The cameras went dark and booted again; the later tests need them answering.
    for (const char* camera : kCameras)
        EXPECT_TRUE(lab::waitUntil([&, camera] {
            const std::string events = lab::fileText(lab::cameraFile(camera, "events.log"), eventsBefore[camera]);
            const auto off = events.find("power: off");
            return off != std::string::npos && events.find("power: on after boot", off) != std::string::npos;
        })) << camera;
    ASSERT_TRUE(lab::waitAllReady());
}

// One port: one request through the driver, and only the camera on that port goes dark.
TEST(LabPoe, OnePortRequestPowersOnlyItsCamera)
{
    ASSERT_TRUE(lab::waitAllReady());
    const std::size_t since = lab::fileText(poeLog()).size();
    std::map<std::string, std::size_t> eventsBefore;
    for (const char* camera : kCameras)
        eventsBefore[camera] = lab::fileText(lab::cameraFile(camera, "events.log")).size();
    const int port = std::stoi(lab::state(lab::kDefault, "s[\"port\"]"));

    StdoutCapture capture;
    switch_port(port, 0);
    ASSERT_TRUE(lab::waitUntil([] { return lab::state(lab::kDefault, "s[\"power\"]") == "off"; }));
    switch_port(port, 1);
    const std::string trace = capture.finish();

    int fd = -1;
    ASSERT_EQ(std::sscanf(trace.c_str(), "fd: %d", &fd), 1) << trace;
    const std::string once = "fd: " + std::to_string(fd) + "\ncmd: -1073217280\nret: 0\n";
    EXPECT_EQ(trace, once + once);
    std::vector<std::string> expectedLog;
    for (int state : {0, 1}) {
        expectedLog.push_back("open /dev/poe fd=" + std::to_string(fd) + " cloexec=1");
        expectedLog.push_back("ioctl fd=" + std::to_string(fd) + " port=" + std::to_string(port) +
                              " state=" + std::to_string(state) + " ret=0");
        expectedLog.push_back("close fd=" + std::to_string(fd));
    }
    EXPECT_EQ(poeLogOf(getpid(), since), expectedLog);
    for (const char* camera : kCameras) {
        const bool off = lab::fileText(lab::cameraFile(camera, "events.log"), eventsBefore[camera]).find("power: off") !=
                         std::string::npos;
        EXPECT_EQ(off, std::string(camera) == lab::kDefault) << camera;
    }
    ASSERT_TRUE(lab::waitAllReady());
}

// A request the driver refuses, or a device that cannot be opened, makes the call false and powers
// nothing off; a refused off request still counts as a port that may be off until that port is
// taken back on.
TEST(LabPoe, ARefusedRequestIsFalse)
{
    ASSERT_TRUE(lab::waitAllReady());
    const int port = std::stoi(lab::state(lab::kDefault, "s[\"port\"]"));
    StdoutCapture capture;
    {
        const RefusedRequest refuse(port, 0);
        EXPECT_FALSE(switch_port(port, 0));
        EXPECT_TRUE(ports_may_be_off());
        EXPECT_TRUE(switch_port(port, 1));
        EXPECT_FALSE(ports_may_be_off());
        EXPECT_TRUE(throttle_switchports(1));
    }
    {
        const RefusedRequest refuse(port, 1);
        EXPECT_FALSE(throttle_switchports(1));
    }
    {
        const RefusedRequest refuse("open");
        EXPECT_FALSE(switch_port(port, 0));
        EXPECT_FALSE(throttle_switchports(1));
    }
    EXPECT_TRUE(throttle_switchports(1));
    EXPECT_FALSE(ports_may_be_off());
    const std::string trace = capture.finish();
    EXPECT_NE(trace.find("ret: -1\n"), std::string::npos) << trace;
    EXPECT_EQ(lab::state(lab::kDefault, "s[\"power\"]"), "on");
}

// A process that ends through exit() with a port it switched off switches every port on first;
// one whose ports are all on again asks nothing more.
TEST(LabPoe, ExitSwitchesEveryPortOnWhenOneMayBeOff)
{
    ASSERT_TRUE(lab::waitAllReady());
    const int port = std::stoi(lab::state(lab::kDefault, "s[\"port\"]"));
    const std::string off = "port=" + std::to_string(port) + " state=0 ret=0";
    const std::string on = "port=" + std::to_string(port) + " state=1 ret=0";
    std::vector<std::string> everyPortOn = {"open /dev/poe cloexec=1"};
    for (int p = 0; p < kPoePortCount; ++p)
        everyPortOn.push_back("ioctl port=" + std::to_string(p) + " state=1 ret=0");
    everyPortOn.push_back("close");

    struct Case {
        const char* name;
        bool backOn;  // the process switched its port on again itself
    };
    for (const Case& c : {Case{"a port left off", false}, Case{"the port on again", true}}) {
        const std::size_t since = lab::fileText(poeLog()).size();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            keep_ports_on_at_exit();
            switch_port(port, 0);
            if (c.backOn)
                switch_port(port, 1);
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;

        std::vector<std::string> expected = {"open /dev/poe cloexec=1", "ioctl " + off, "close"};
        if (c.backOn)
            expected.insert(expected.end(), {"open /dev/poe cloexec=1", "ioctl " + on, "close"});
        else
            expected.insert(expected.end(), everyPortOn.begin(), everyPortOn.end());
        EXPECT_EQ(withoutDescriptors(poeLogOf(child, since)), expected) << c.name;
    }
    ASSERT_TRUE(lab::waitAllReady());
}

TEST(LabDiscovery, CamerasAndCraftedDatagramsOnTheReplyPort)
{
    ASSERT_TRUE(lab::waitAllReady());
    UniqueFd listener = requestListener();
    ASSERT_TRUE(listener.valid());
    // Sent from the static camera's namespace, so they arrive on the camera interface.
    UniqueFd sender = lab::socketIn(lab::kDefault, SOCK_DGRAM);
    ASSERT_TRUE(sender.valid());
    UniqueFd local(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));

    // Strays of every wrong size first, then replies that no camera sent.
    const std::vector<std::string> crafted = {
        std::string(),
        std::string(1, '\x07'),
        std::string(kMessage - 1, 'a'),
        std::string(kMessage + 1, 'b'),
        std::string(2000, 'c'),
        craftedReply("CR:AF:TE:D0:00:00", "10.0.0.1", "Crafted-Static", 0),
        craftedReply("CR:AF:TE:D0:00:01", "10.0.0.2", "Crafted-One", 1),
        craftedReply("CR:AF:TE:D0:00:02", "10.0.0.3", "Crafted-Two", 2),
        craftedReply("CR:AF:TE:D0:00:FF", "10.0.0.4", "Crafted-255", 255),
        // A model that fills its field runs on over the mode byte into what follows.
        craftedReply("CR:AF:TE:D0:00:AA", "10.0.0.5", std::string(23, 'M') + "\x02" + "FW", 2),
    };
    // A well-formed reply over the recorder's own loopback: not from the camera network, so it
    // never reaches the scan's sockets.
    const std::string fromLoopback = craftedReply("CR:AF:TE:D0:00:10", "192.168.1.77", "Crafted-Lo", 1);
    const Scan first = scan([&] {
        const sockaddr_in to = cameraSide(kReplyPort);
        for (const std::string& datagram : crafted)
            sendto(sender.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
        const sockaddr_in self = loopback(kReplyPort);
        sendto(local.get(), fromLoopback.data(), fromLoopback.size(), 0, reinterpret_cast<const sockaddr*>(&self),
               sizeof self);
    });
    EXPECT_EQ(first.byMac.count("CR:AF:TE:D0:00:10"), 0u);
    EXPECT_EQ(first.trace.find("reply not from the camera network"), std::string::npos) << first.trace;

    const std::map<std::string, Decoded> expectedCrafted = {
        {"CR:AF:TE:D0:00:00", {"Crafted-Static", "Not Connected", "Static", "10.0.0.1", "Unknown"}},
        {"CR:AF:TE:D0:00:01", {"Crafted-One", "Not Connected", "DHCP", "10.0.0.2", "Unknown"}},
        {"CR:AF:TE:D0:00:02", {"Crafted-Two", "Not Connected", "DHCP", "10.0.0.3", "Unknown"}},
        {"CR:AF:TE:D0:00:FF", {"Crafted-255", "Not Connected", "DHCP", "10.0.0.4", "Unknown"}},
        {"CR:AF:TE:D0:00:AA", {std::string(23, 'M') + "\x02" + "FW", "Not Connected", "DHCP", "10.0.0.5", "Unknown"}},
    };
    for (const auto& [mac, want] : expectedCrafted) {
        const auto found = first.byMac.find(mac);
        ASSERT_NE(found, first.byMac.end()) << mac << " was hidden by the strays before it";
        const Decoded& got = found->second;
        EXPECT_EQ(got.model, want.model) << mac;
        EXPECT_EQ(got.status, want.status) << mac;
        EXPECT_EQ(got.mode, want.mode) << mac;
        EXPECT_EQ(got.ip, want.ip) << mac;
        EXPECT_EQ(got.firmware, want.firmware) << mac;
    }

    // Every camera answered over the bridge, but the one whose reply is a byte short.
    for (const char* camera : kCameras) {
        const std::string mac = lab::state(camera, "s[\"mac\"]");
        const auto found = first.byMac.find(mac);
        if (std::string(camera) == lab::kOkLine) {
            EXPECT_EQ(found, first.byMac.end());
            continue;
        }
        ASSERT_NE(found, first.byMac.end()) << camera;
        EXPECT_EQ(found->second.ip, lab::address(camera)) << camera;
        EXPECT_EQ(found->second.model, lab::state(camera, "s[\"model\"]")) << camera;
        EXPECT_EQ(found->second.mode, lab::state(camera, "s[\"mode\"]") == "DHCP" ? "DHCP" : "Static") << camera;
    }
    EXPECT_EQ(first.replies, 5 + 5);

    for (const char* size : {"recv size=0\n", "recv size=1\n", "recv size=333\n", "recv size=335\n",
                             "recv size=1499\n"})
        EXPECT_NE(first.trace.find(std::string(size) + "recv size error\n"), std::string::npos) << size;
    const std::string end = "recv size=-1\nrecv size error\n";
    ASSERT_GE(first.trace.size(), end.size());
    EXPECT_EQ(first.trace.substr(first.trace.size() - end.size()), end) << "the scan ends on silence";
    EXPECT_NE(first.trace.find("Sending Broadcast Packet on 192.168.1.255\nopen socket success\n"
                               "id: 3C-2C-30-AA-66-07\nmode: 0\n"),
              std::string::npos);

    // The requests as they went out, the first and its repeats while the scan listened: code 6,
    // the identifier with its NUL, zeros to 334 bytes.
    std::string expectedRequest(kMessage, '\0');
    expectedRequest[0] = 6;
    expectedRequest.replace(1, 17, "3C-2C-30-AA-66-07");
    const std::vector<std::string> firstRequests = drain(listener.get());
    EXPECT_GE(first.counts.requests, 2u) << "the request goes out again while the scan listens";
    EXPECT_EQ(firstRequests, std::vector<std::string>(first.counts.requests, expectedRequest));
    // Each camera answered the repeats too, and is listed once.
    EXPECT_GT(first.counts.replies, 10u);

    // A second scan opens fresh sockets, sends the same bytes and finds the cameras again.
    const Scan second = scan([] {});
    EXPECT_EQ(drain(listener.get()), std::vector<std::string>(second.counts.requests, expectedRequest));
    EXPECT_EQ(second.replies, 5);
    for (const char* camera : kCameras)
        EXPECT_EQ(second.byMac.count(lab::state(camera, "s[\"mac\"]")), std::string(camera) == lab::kOkLine ? 0u : 1u)
            << camera;
}

// A device that never stops answering must not hold the scan. One that keeps naming cameras not
// seen before ends it by itself after 30 s of listening, while the sender would go on for a
// minute; one that repeats the same reply, as a camera answers the scan's repeats, does not
// hold it at all: only a camera not seen before restarts the quiet that ends the scan.
TEST(LabDiscovery, EndlessRepliesEndTheScanAtItsTimeLimitOrItsQuiet)
{
    ASSERT_TRUE(lab::waitAllReady());
    constexpr double kLimitSeconds = 30;
    constexpr double kSlackSeconds = 5;
    constexpr int kSends = 60;
    struct Case {
        const char* what;
        bool newCameras;
    };
    for (const Case& c : {Case{"new cameras", true}, Case{"the same reply", false}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> replies;
        for (int i = 0; i < (c.newCameras ? kSends : 1); ++i) {
            char mac[18];
            std::snprintf(mac, sizeof mac, "02:4C:41:42:FF:%02X", static_cast<unsigned>(i + 1) & 0xFFu);
            replies.push_back(craftedReply(mac, "10.0.0.9", "LAB-CRAFTED", 1));
        }
        std::optional<ReplySender> sender;
        const auto start = std::chrono::steady_clock::now();
        const Scan endless = scan([&] { sender.emplace(replies, kSends, std::chrono::seconds(1), lab::kDefault); });
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sender->stop();

        if (c.newCameras) {
            EXPECT_GE(took, kLimitSeconds);
            EXPECT_LT(took, kLimitSeconds + kSlackSeconds);
            EXPECT_TRUE(endsWith(endless.trace, "discovery listening limit reached\n")) << endless.trace;
        } else {
            EXPECT_LT(took, kLimitSeconds);
            EXPECT_TRUE(endsWith(endless.trace, "recv size=-1\nrecv size error\n")) << endless.trace;
        }
        EXPECT_EQ(endless.byMac.count("02:4C:41:42:FF:01"), 1u);
        for (const char* camera : kCameras)
            EXPECT_EQ(endless.byMac.count(lab::state(camera, "s[\"mac\"]")), std::string(camera) == lab::kOkLine ? 0u : 1u)
                << camera;
    }
}

// A flood of stray datagrams on the camera network ends the scan once it has read 256 of them,
// long before the flood ends.
TEST(LabDiscovery, FloodOfStraysEndsTheScanAtItsDatagramLimit)
{
    ASSERT_TRUE(lab::waitAllReady());
    constexpr int kFlood = 2000;
    std::optional<ReplySender> sender;
    const Scan flooded = scan([&] {
        sender.emplace(std::vector<std::string>{std::string(100, 's'), std::string(kMessage + 1, 'b')}, kFlood,
                       std::chrono::milliseconds(5), lab::kDefault);
    });
    const int sentDuringScan = sender->sent();
    sender->stop();

    // The cameras' replies to the request and its repeats do not count.
    EXPECT_EQ(datagramsRead(flooded.trace) - static_cast<int>(flooded.counts.replies), 256);
    EXPECT_TRUE(endsWith(flooded.trace, "discovery listening limit reached\n")) << flooded.trace.size();
    EXPECT_LT(sentDuringScan, kFlood) << "the scan ended before the flood did";
}

// A host of the site network sending well-formed replies to eth0's reply port all through the scan:
// none reaches the scan, so the scan ends 4 s after the cameras' last reply, with every camera.
TEST(LabDiscovery, SiteFloodOnEth0NeitherHoldsNorEmptiesTheScan)
{
    ASSERT_TRUE(lab::waitAllReady());
    constexpr int kFlood = 4000;
    constexpr double kQuietSeconds = 4;
    constexpr double kSlackSeconds = 3;
    std::optional<ReplySender> sender;
    const auto start = std::chrono::steady_clock::now();
    const Scan flooded = scan([&] {
        sender.emplace(std::vector<std::string>{craftedReply("02:4C:41:42:5E:01", "10.20.30.1", "LAB-SITE", 1)},
                       kFlood, std::chrono::milliseconds(5), kSite);
    });
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int sentDuringScan = sender->sent();
    sender->stop();

    EXPECT_GT(sentDuringScan, 256) << "more than the scan's budget arrived at eth0";
    EXPECT_EQ(flooded.byMac.count("02:4C:41:42:5E:01"), 0u);
    EXPECT_EQ(flooded.trace.find("discovery listening limit reached"), std::string::npos) << flooded.trace;
    EXPECT_EQ(flooded.trace.find("reply not from the camera network"), std::string::npos) << flooded.trace;
    // Beyond the cameras' replies to the request and its repeats, only the short camera's answers,
    // one a request at the most.
    EXPECT_LE(datagramsRead(flooded.trace) - static_cast<int>(flooded.counts.replies),
              static_cast<int>(flooded.counts.requests))
        << "only the cameras' datagrams were read (one camera's a byte short)";
    for (const char* camera : kCameras)
        EXPECT_EQ(flooded.byMac.count(lab::state(camera, "s[\"mac\"]")), std::string(camera) == lab::kOkLine ? 0u : 1u)
            << camera;
    // The cameras answer within a second of the broadcast.
    EXPECT_GE(took, kQuietSeconds);
    EXPECT_LT(took, 1 + kQuietSeconds + kSlackSeconds);
}

// eth1 re-addressed after start-up: read again, the camera network is the new one, and a camera
// of the old one is no longer asked; without an address there is no camera network at all.
TEST(LabCameraNetwork, ReadAgainAfterEth1IsReaddressedOrLosesItsAddress)
{
    ASSERT_TRUE(lab::waitAllReady());
    struct Restore {
        ~Restore()
        {
            lab::command("eth1 192.168.1.1/24");
            StdoutCapture quiet;
            rereadCameraNetwork();
        }
    } restore;
    const std::string camera = lab::address(lab::kDefault);
    struct Case {
        const char* eth1;
        const char* changed;
        const char* broadcast;
    };
    const Case cases[] = {
        {"10.77.0.1/24", "camera network changed: eth1 192.168.1.1 (192.168.1.0/24) -> 10.77.0.1 (10.77.0.0/24)\n",
         "10.77.0.255"},
        {"none", "camera network changed: eth1 10.77.0.1 (10.77.0.0/24) -> no address\n", ""},
        {"192.168.1.1/24", "camera network changed: eth1 no address -> 192.168.1.1 (192.168.1.0/24)\n",
         "192.168.1.255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eth1);
        ASSERT_TRUE(lab::command(std::string("eth1 ") + c.eth1));
        StdoutCapture capture;
        EXPECT_TRUE(rereadCameraNetwork());
        EXPECT_FALSE(rereadCameraNetwork()) << "unchanged since";
        const PreparedRequest request = prepareStatusCheck(camera);
        const std::string trace = capture.finish();
        EXPECT_EQ(trace.rfind(c.changed, 0), 0u) << trace;
        EXPECT_EQ(cameraNetwork().broadcast, c.broadcast);
        const bool inside = std::string(c.eth1) == "192.168.1.1/24";
        EXPECT_EQ(placeOf(camera, cameraNetwork()) == CameraPlace::Inside, inside);
        EXPECT_EQ(request.transport != nullptr, inside);
        EXPECT_EQ(trace.find("not on the camera network, nothing sent: " + camera + "\n") != std::string::npos, !inside)
            << trace;
    }
}

// With three datagrams in ten lost each way, one request reaches a camera and its reply the
// recorder about every other time; the repeats while the scan listens still find every camera.
TEST(LabDiscovery, AtThirtyPercentLossEveryCameraIsListed)
{
    ASSERT_TRUE(lab::waitAllReady());
    const DiscoveryLoss loss("0.3", 28);
    const Scan lossy = scan([] {});

    for (const char* camera : kCameras)
        EXPECT_EQ(lossy.byMac.count(macOf(camera)), std::string(camera) == lab::kOkLine ? 0u : 1u) << camera;
    EXPECT_EQ(lossy.replies, 5) << "each camera once";
    int lost = 0;
    for (const char* camera : kCameras) {
        const std::string log = lab::fileText(lab::cameraFile(camera, "discovery.log"));
        for (auto at = log.find(" lost"); at != std::string::npos; at = log.find(" lost", at + 1))
            ++lost;
    }
    EXPECT_GT(lost, 0) << "the cameras lost datagrams";
}

// Find Ports' rounds as the camera page runs them, every camera losing a fifth of its discovery
// datagrams: each round repeats its request until every camera still expected has answered or
// its 2 s are up, and no camera is given a port that is not its own; one may be given none.
TEST(LabFindPorts, AtTwentyPercentLossNoCameraIsGivenAWrongPort)
{
    constexpr auto kRoundLimit = std::chrono::milliseconds(2000);
    constexpr auto kRequestInterval = std::chrono::milliseconds(250);
    constexpr auto kPortOffSettle = std::chrono::milliseconds(300);
    ASSERT_TRUE(lab::waitAllReady());
    std::map<std::string, int> portOf;
    for (const char* camera : kCameras)
        portOf[macOf(camera)] = std::stoi(lab::state(camera, "s[\"port\"]"));

    PortFindings found;
    {
        const DiscoveryLoss loss("0.2", 28);
        Discovery discovery;
        StdoutCapture capture;
        const auto ask = [&](const MacSet& expected) {
            EXPECT_TRUE(discovery.SendBroadcastPacket(kCameraBroadcast, kRequestInterval));
            const ReplyAddresses replies = discovery.CollectReplies(expected, kRoundLimit);
            EXPECT_FALSE(discovery.Counts().requestFailed);
            discovery.CloseSocket();
            return macsOf(replies);
        };
        MacSet listed;
        for (const auto& [mac, port] : portOf)
            listed.insert(mac);
        PortSearch search(ask(listed));
        for (int port = 0; port < kPoePortCount; ++port) {
            switch_port(port, 0);
            Utils::MainLoopWait().run(kPortOffSettle);
            search.addRound(ask(search.expected()));
        }
        throttle_switchports(1);
        capture.finish();
        found = search.findings();
    }

    for (const auto& [mac, port] : found.ports)
        EXPECT_EQ(port, portOf.at(mac)) << mac << " given a wrong port";
    std::cout << found.ports.size() << " of " << portOf.size() << " cameras placed, "
              << found.unplaced.size() << " without a port" << std::endl;
    EXPECT_FALSE(found.ports.empty());
    ASSERT_TRUE(lab::waitAllReady());
}
