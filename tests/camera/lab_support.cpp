// The lab's files, namespaces and waits for the device tests, and the passwords kept out of output.
#include "lab_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "utils/command.h"

namespace lab {

namespace {

constexpr const char* kDefaultLabDir = "/run/velnor-lab";
// Where `ip netns` keeps the namespaces; the lab names its own "vlab-NAME" (instance 0) or
// "vlabN-NAME" (instance N).
constexpr const char* kNetnsDir = "/run/netns/";

// Builds the namespace file path from VELNOR_LAB_INSTANCE: with the variable unset or "0", "nvr"
// gives "/run/netns/vlab-nvr"; with "3" it gives "/run/netns/vlab3-nvr". An empty variable also
// gives the unnumbered name.
std::string namespacePath(const std::string& where)
{
    const char* instance = std::getenv("VELNOR_LAB_INSTANCE");
    const std::string number = instance != nullptr && std::string(instance) != "0" ? instance : "";
    return kNetnsDir + std::string("vlab") + number + "-" + where;
}
constexpr const char* kPython = "/usr/bin/python3";
// waitUntil checks its condition at this pace, so its default 60 s limit allows about 600 checks.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// Strips every trailing "\n" and "\r", so Python's printed "on\r\n" becomes "on". Callers compare
// state() against plain strings, and they depend on this.
std::string withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

namespace {

// A function-local static is built on its first call, so secret() can be called from other static
// initialisers. Entries stay for the whole process, and duplicates are kept.
std::vector<std::string>& registeredSecrets()
{
    static std::vector<std::string> all;
    return all;
}

}  // namespace

// Returns the password unchanged, so a test can register a literal where it uses it.
std::string secret(const std::string& password)
{
    registeredSecrets().push_back(password);
    return password;
}

const std::vector<std::string>& secrets()
{
    return registeredSecrets();
}

// When VELNOR_LAB_DIR is unset or empty, falls back to kDefaultLabDir.
std::string labDir()
{
    const char* dir = std::getenv("VELNOR_LAB_DIR");
    return dir != nullptr && *dir != '\0' ? dir : kDefaultLabDir;
}

std::string labPath(const std::string& relative)
{
    return labDir() + "/" + relative;
}

std::string cameraFile(const std::string& camera, const std::string& name)
{
    return labPath("cameras/" + camera + "/" + name);
}

// A missing file reads as empty. A `since` at or past the end also gives empty; for a 10-byte
// file, since 4 gives the last 6 bytes.
std::string fileText(const std::string& path, std::size_t since)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return since < all.size() ? all.substr(since) : std::string();
}

// The expression goes verbatim into a single-quoted shell argument, so it must not hold a single
// quote. With stderr dropped and the exit code ignored, a missing file or a bad expression yields
// "".
std::string state(const std::string& camera, const std::string& expression)
{
    // The file is replaced atomically, so one read sees one whole state; while a camera restarts
    // there is none, and the answer is empty.
    const std::string command = std::string(kPython) + " -c 'import json; s = json.load(open(\"" +
                                cameraFile(camera, "state.json") + "\")); print(" + expression + ")' 2>/dev/null";
    int exitCode = 0;
    return withoutLineEnd(Utils::execCommand(command, exitCode));
}

std::string address(const std::string& camera)
{
    // `or ""` makes Python print an empty line rather than "None" when the address is null or
    // empty.
    return state(camera, "s[\"live\"][\"address\"] or \"\"");
}

bool setCamera(const std::string& camera, const std::string& settings)
{
    // The lab's command beside this file's folder: tests/lab/lab.
    const std::string here = __FILE__;
    // The path comes from where the source stood at build time, so it only works on a tree laid
    // out the same way.
    const std::string command = here.substr(0, here.rfind('/')) + "/../lab/lab";
    int exitCode = 0;
    // The lab's output, errors included, is captured and discarded; only the exit code counts.
    Utils::execCommand(command + " camera " + camera + " set " + settings + " 2>&1",
                       exitCode);
    return exitCode == 0;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the deadline, so it always runs at least once, and it gets
    // one last check after the limit before false is returned.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

bool waitAllReady()
{
    // Cameras are waited for one by one, each with its own 60 s limit, so the worst case is six
    // minutes. The first camera that is not ready ends the wait with false.
    for (const char* camera : {kFresh, kDefault, kUsers, kOkLine, kHuge, kChunky}) {
        const bool ready = waitUntil([camera] {
            return state(camera, "s[\"power\"]") == "on" && !address(camera).empty();
        });
        if (!ready)
            return false;
    }
    return true;
}

std::vector<std::string> requestsSince(const std::string& camera, std::size_t since)
{
    std::vector<std::string> lines;
    std::istringstream in(fileText(cameraFile(camera, "requests.log"), since));
    std::string line;
    while (std::getline(in, line)) {
        // Only the first space splits; a line without one is kept whole.
        const auto blank = line.find(' ');  // after the time stamp
        lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return lines;
}

bool command(const std::string& arguments)
{
    const char* labCommand = std::getenv("VELNOR_LAB");
    if (labCommand == nullptr)
        return false;
    // The exit code starts at -1, so a run that never sets it counts as a failure.
    int exitCode = -1;
    Utils::execCommand(std::string(labCommand) + " " + arguments + " >/dev/null 2>&1", exitCode);
    return exitCode == 0;
}

UniqueFd socketIn(const std::string& where, int type, int family, int protocol)
{
    // A thread of its own enters the namespace, so the test's own threads stay where they are.
    UniqueFd made;
    // setns moves only the calling thread, and that thread ends here, so no thread stays in the
    // namespace. The socket keeps the namespace it was made in. join() runs before `made` is
    // returned, which keeps the by-reference capture valid. If open or setns fails, `made` stays
    // invalid.
    std::thread([&] {
        UniqueFd space(open(namespacePath(where).c_str(), O_RDONLY | O_CLOEXEC));
        if (space.valid() && setns(space.get(), CLONE_NEWNET) == 0)
            made.reset(socket(family, type | SOCK_CLOEXEC, protocol));
    }).join();
    return made;
}

UniqueFd listenerIn(const std::string& where, uint16_t port)
{
    // The listener is non-blocking so that accept() in connected() returns at once when no one is
    // waiting.
    UniqueFd listener = socketIn(where, SOCK_STREAM | SOCK_NONBLOCK);
    const int on = 1;
    setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // A failed bind or listen, or an invalid socket from socketIn, gives back an invalid
    // descriptor. The backlog is 16.
    if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
        listen(listener.get(), 16) != 0)
        listener.reset();
    return listener;
}

bool connected(int listener)
{
    bool any = false;
    // Accepts and closes every queued connection until accept fails on the empty non-blocking
    // queue. Because the queue is drained, the next call sees only newer connections.
    for (UniqueFd peer(accept(listener, nullptr, nullptr)); peer.valid(); peer.reset(accept(listener, nullptr, nullptr)))
        any = true;
    return any;
}

ServiceFaults::ServiceFaults(const std::string& lines)
{
    // Each instance overwrites the file. The temporary stream closes at the end of the statement,
    // so the file is complete before the constructor returns.
    std::ofstream(labPath("service.faults")) << lines << "\n";
}

ServiceFaults::~ServiceFaults()
{
    // A failed removal is ignored.
    std::remove(labPath("service.faults").c_str());
}

}  // namespace lab
