// Starting the shell for an outside command line, its standard output read through a pipe.
#pragma once

#include <sys/types.h>

#include <string>

#include "utils/unique_fd.h"

namespace Utils {

struct ShellStart {
    pid_t pid = -1;        // the shell, to be waited for by the caller
    UniqueFd output;       // the read end of the command's standard output
    std::string failure;   // why the shell could not be started (English); empty when it was
};

enum class ShellGroup {
    // In the program's own process group, with its standard input and every descriptor it lets
    // children inherit, as popen starts a command.
    Program,
    // In a group of its own, so that what it starts can be ended with it (the group exists once
    // startShell returns); standard input from /dev/null and no descriptor of the program's
    // beyond the standard ones.
    OwnGroup
};

// Starts /bin/sh -c line with the environment the program was started with (see
// child_environment.h), standard error the program's, and the signals the program handles at
// their defaults.
ShellStart startShell(const std::string& line, ShellGroup group);

}  // namespace Utils
