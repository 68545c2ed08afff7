// A command run to its end through the shell, its status and output traced after a prefix.
#include "utils/traced_command.h"

#include <iostream>
#include <stdexcept>

#include "utils/command.h"

namespace Utils {

namespace {
constexpr int kNotStarted = -1;
}

int runTracedCommand(const std::string& line, const std::string& tracePrefix)
{
    std::string output;
    return runTracedCommand(line, tracePrefix, output);
}

int runTracedCommand(const std::string& line, const std::string& tracePrefix, std::string& output)
{
    int status = 0;
    output.clear();
    try {
        output = execCommand(line, status);
    } catch (const std::runtime_error& error) {
        status = kNotStarted;
        output = error.what();
    }
    std::cout << tracePrefix << status << "] " << output << std::endl;
    return status;
}

}  // namespace Utils
