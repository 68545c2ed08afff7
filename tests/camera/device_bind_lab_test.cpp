// Camera requests on a recorder whose system refuses to tie a TCP socket to eth1 send nothing.
// The test runs with a preloaded stand-in that answers EPERM: no request leaves by any other
// way, not to the camera on eth1 and not to a site host that the routes would reach via eth0.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "camera/camera_requests.h"
#include "camera/request_batch.h"
#include "lab_support.h"
#include "network/camera_network.h"
#include "support/stdout_capture.h"
#include "utils/unique_fd.h"

namespace {

using namespace std::chrono_literals;

constexpr uint16_t kWebPort = 80;
// The one camera of device_bind_cameras.json, at its static address.
constexpr const char* kCamera = "cam";
constexpr const char* kCameraAddress = "192.168.1.64";
// Inside the camera network, held by a host of the site that the recorder routes through eth0.
constexpr const char* kSiteHeld = "192.168.1.230";

// Connects from the recorder's namespace with no device tie, as the transport once fell back to.
bool reachableUntied(const std::string& address)
{
    UniqueFd probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kWebPort);
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

std::size_t requestLogSize()
{
    return lab::fileText(lab::cameraFile(kCamera, "requests.log")).size();
}

}  // namespace

class RefusedDeviceBind : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the stand-in this process would prove nothing.
        UniqueFd tcp(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_NE(setsockopt(tcp.get(), SOL_SOCKET, SO_BINDTODEVICE, kCameraInterface, sizeof "eth1"), 0)
            << "the refusing stand-in is not preloaded";
        ASSERT_EQ(errno, EPERM);
        ASSERT_TRUE(lab::command(std::string("site-host ") + kSiteHeld + " add"));
        siteHostAdded_ = true;
        site_ = lab::listenerIn("site", kWebPort);
        ASSERT_TRUE(site_.valid());
        ASSERT_TRUE(lab::waitUntil([] { return !lab::address(kCamera).empty(); }));
        // What the routes alone do: the site host answers for the camera network's address.
        ASSERT_TRUE(reachableUntied(kSiteHeld));
        ASSERT_TRUE(lab::waitUntil([&] { return lab::connected(site_.get()); }, 5s));
    }
    void TearDown() override
    {
        if (siteHostAdded_)
            lab::command(std::string("site-host ") + kSiteHeld + " del");
    }

    UniqueFd site_;

private:
    bool siteHostAdded_ = false;
};

// Each camera asked side by side, as the scan's probing and every camera operation ask: each
// counts as not answering, its trace says why, and neither the camera nor the site heard a thing.
TEST_F(RefusedDeviceBind, NothingIsSentAndTheCameraCountsAsNotAnswering)
{
    const std::size_t before = requestLogSize();
    const std::vector<std::string> addresses = {kCameraAddress, kSiteHeld};
    std::vector<RequestSequence> sequences;
    for (const std::string& address : addresses)
        sequences.push_back({[address](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
                                 return prepareStatusCheck(address);
                             },
                             [address](const std::vector<corvexPacket>&) -> std::optional<PreparedRequest> {
                                 return prepareStatusCheck(address);
                             }});
    RequestBatch batch(std::move(sequences));
    ASSERT_TRUE(runBatch(batch, 30s));

    for (std::size_t i = 0; i < addresses.size(); ++i) {
        SCOPED_TRACE(addresses[i]);
        EXPECT_TRUE(batch.unanswered(i));
        ASSERT_EQ(batch.answers(i).size(), 1u) << "a camera that did not answer is asked nothing more";
        EXPECT_EQ(batch.answers(i)[0].code, 0);
        const std::string trace = batch.takeTrace(i);
        EXPECT_NE(trace.find("not on the camera network, nothing sent: " + addresses[i] +
                             " (eth1: Operation not permitted)\n"),
                  std::string::npos)
            << trace;
    }
    // The camera itself logs every request it takes; the site's listener takes every connection.
    EXPECT_EQ(lab::requestsSince(kCamera, before), std::vector<std::string>{});
    EXPECT_FALSE(lab::connected(site_.get())) << "a request reached the site";
}

// One request on its own, as a single camera is asked, tells the same.
TEST_F(RefusedDeviceBind, OneRequestAloneSendsNothingEither)
{
    const std::size_t before = requestLogSize();
    for (const std::string address : {kCameraAddress, kSiteHeld}) {
        SCOPED_TRACE(address);
        StdoutCapture out;
        EXPECT_EQ(getStatus(address), "Not Connected");
        const std::string trace = out.finish();
        EXPECT_NE(trace.find("not on the camera network, nothing sent: " + address +
                             " (eth1: Operation not permitted)\n"),
                  std::string::npos)
            << trace;
    }
    EXPECT_EQ(lab::requestsSince(kCamera, before), std::vector<std::string>{});
    EXPECT_FALSE(lab::connected(site_.get())) << "a request reached the site";
}
