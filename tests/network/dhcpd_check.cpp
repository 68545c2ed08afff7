// The real dhcpd's syntax check run on a file or on a text, its status and output the verdict.
#include "dhcpd_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

constexpr const char* kDhcpd = "/usr/sbin/dhcpd";

}  // namespace

DhcpdVerdict dhcpdCheck(const std::string& path)
{
    // The path goes to the shell in single quotes, and 2>&1 merges dhcpd's error stream into the
    // pipe, so the verdict's output holds the messages that explain a failed syntax check.
    const std::string command = std::string(kDhcpd) + " -t -cf '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, "cannot run " + command};
    DhcpdVerdict verdict{0, ""};
    char buffer[512];
    std::size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        verdict.output.append(buffer, count);
    const int status = pclose(pipe);
    // pclose returns a wait status: only a normal exit yields dhcpd's own code, while a run ended
    // by a signal becomes -1, the same as a pipe that could not be opened.
    verdict.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return verdict;
}

DhcpdVerdict dhcpdCheckText(const std::string& text)
{
    char path[] = "/tmp/dhcpd-check-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("cannot create a file under /tmp");
    // Only the unique name is needed, so the descriptor is closed and the text is written by path;
    // the file is unlinked after the check, whatever the verdict.
    close(fd);
    std::ofstream(path) << text;
    DhcpdVerdict verdict = dhcpdCheck(path);
    unlink(path);
    return verdict;
}
