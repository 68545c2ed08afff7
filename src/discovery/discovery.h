// Finding the cameras: one UDP broadcast request, one fixed-size reply from each camera.
#pragma once

#include <chrono>
#include <set>
#include <string>

#include "discovery/discovery_reply.h"
#include "utils/main_loop_wait.h"
#include "utils/unique_fd.h"

// Sockets of the scan in progress; replaced when a scan opens them, closed when it ends.
extern UniqueFd send_socket_;
extern UniqueFd recv_socket_;

// How often a scan sends its request again while it listens: a datagram lost on the way to a
// camera or back costs one repeat, not the camera.
constexpr std::chrono::milliseconds kScanRequestInterval{500};

// What the request just sent has brought so far.
struct DiscoveryCounts {
    unsigned requests = 0;       // requests that went out, the first and its repeats
    unsigned replies = 0;        // camera replies read, a camera's answers to the repeats included
    bool requestFailed = false;  // a request, the first or a repeat, could not be sent
};

class Discovery {
public:
    Discovery() = default;
    // Ends the repeats of a request still running; the sockets are left as they are.
    virtual ~Discovery() { stopRepeating(); }

    // The address is not used: both sockets are bound to the camera interface (false when there
    // is none), and replies are taken on every address of it; the kernel also tells on which
    // interface each arrived.
    bool OpenSocket(const char* address);
    // Opens the sockets, starts the scan's listening budget and sends the request to the
    // broadcast address, port 7701; then sends it again every repeatEvery while the replies are
    // awaited, until the listening ends. False, traced once and with the sockets closed, when
    // the sockets could not be opened or the first request did not go out: there is nothing to
    // wait for.
    bool SendBroadcastPacket(const char* address, std::chrono::milliseconds repeatEvery = kScanRequestInterval);
    // Decodes the reply of the next camera not yet seen since the request (same address and
    // MAC: its answers to the repeats are read and counted, not returned); false once no new
    // camera has answered for 4 s, or once the scan has spent 30 s in these calls or read 256
    // datagrams that were no camera's reply. Only a reply that arrived on the camera interface
    // counts; any other datagram is traced and skipped.
    // Every wait runs the main loop, so the window draws and answers meanwhile.
    bool ReceiveDiscoveryMessage(std::string& model, std::string& status, std::string& mode,
                                 std::string& ip, std::string& mac, std::string& firmware);
    // The cameras that answered the request just sent, collected until every MAC of
    // expected has answered (at once when it is empty), or limit has passed and no reply waits
    // unread, or StopWaiting; the same rules as above.
    ReplyAddresses CollectReplies(const std::set<std::string>& expected, std::chrono::milliseconds limit);
    DiscoveryCounts Counts() const;
    // Ends the wait in progress at once, and every further one until the next request: the
    // receive then returns as after silence. For the installer's Cancel.
    void StopWaiting();
    void CloseSocket();

private:
    // The next reply that counts, waiting at most silence for each datagram; false at silence,
    // at the scan's limits, on a failed read or once stopped.
    bool nextReply(DiscoveryReply& reply, std::chrono::milliseconds silence);
    // True when a datagram waits on the reply socket; false when limit passed first or the
    // wait was stopped.
    bool awaitDatagram(std::chrono::milliseconds limit);
    // Sends the request once more; false when it did not go out.
    bool sendRequest();
    void stopRepeating();

    Utils::MainLoopWait* waiting_ = nullptr;
    bool stopped_ = false;
    std::string requestAddress_;
    sigc::connection repeats_;
};
