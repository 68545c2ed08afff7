// The text of a PDF as pdftotext lays it out (pages end with a form feed).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

inline std::string pdfText(const std::string& pdf)
{
    char path[] = "/tmp/record-pdf-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    const bool written = write(fd, pdf.data(), pdf.size()) == static_cast<ssize_t>(pdf.size());
    close(fd);
    std::string text;
    if (written) {
        std::unique_ptr<FILE, decltype(&pclose)> pipe(
            popen(("pdftotext -layout " + std::string(path) + " -").c_str(), "r"), &pclose);
        char buffer[4096];
        std::size_t n;
        while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
            text.append(buffer, n);
    }
    unlink(path);
    return text;
}
