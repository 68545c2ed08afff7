// A German catalogue of the test's own, compiled into a temporary folder and made the text
// domain's for the test's life: the C.UTF-8 locale needs no generated locale, and gettext
// honours LANGUAGE in any locale but plain C. Plain C and no LANGUAGE again afterwards.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "utils/i18n.h"

class TestCatalogue {
public:
    // `entries`: the catalogue's entries after its header, in the .po form.
    explicit TestCatalogue(const std::string& entries)
        : folder_(std::filesystem::temp_directory_path() / ("velnor-catalogue-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder_ / "de" / "LC_MESSAGES");
        const std::filesystem::path po = folder_ / "de.po";
        std::ofstream(po) << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                             "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
                          << entries;
        const std::string compile =
            "msgfmt -o " + (folder_ / "de" / "LC_MESSAGES" / "velnor-config-tool.mo").string() + " " + po.string();
        compiled_ = std::system(compile.c_str()) == 0;
        ::setenv("LANGUAGE", "de", 1);
        inLocale_ = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
        bindtextdomain(kTextDomain, folder_.c_str());
        bind_textdomain_codeset(kTextDomain, "UTF-8");
        textdomain(kTextDomain);
    }
    ~TestCatalogue()
    {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LANGUAGE");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

    // Compiled and chosen: the test may expect German.
    bool ready() const { return compiled_ && inLocale_; }

private:
    std::filesystem::path folder_;
    bool compiled_ = false;
    bool inLocale_ = false;
};
