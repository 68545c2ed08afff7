// A catalogue of the wizard's text domain compiled by a test into a folder of its own.
// It is bound in place of the installed ones (a test may do that; the program may not).
// Gettext's language is switched in-process, as the wizard's language choice does: the C.UTF-8
// locale needs no generated locale, and gettext honours LANGUAGE in any locale but plain C.
#pragma once

#include <libintl.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "utils/i18n.h"

extern "C" int _nl_msg_cat_cntr;

// Gettext's language switched in-process, as the wizard's language choice does.
inline void speakInTest(const char* language)
{
    setenv("LANGUAGE", language, 1);
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    ++_nl_msg_cat_cntr;
}

class TestCatalogue {
public:
    // An empty folder; `compile` fills it, and the test chooses the language with `speakInTest`.
    TestCatalogue()
    {
        char pattern[] = "/tmp/velnor-catalogue-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            folder_ = made;
    }

    // A German catalogue of `entries` (the .po form, after the header), compiled and spoken for
    // the test's life; plain C and no LANGUAGE again afterwards.
    explicit TestCatalogue(const std::string& entries) : TestCatalogue()
    {
        spoken_ = true;
        compiled_ = compile("de", "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                                  "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n" +
                                      entries);
        setenv("LANGUAGE", "de", 1);
        inLocale_ = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    }

    ~TestCatalogue()
    {
        if (spoken_) {
            std::setlocale(LC_ALL, "C");
            unsetenv("LANGUAGE");
        }
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

    // Compiles the catalogue's text (a po file's content) for the language and binds the domain
    // to it; false when msgfmt refuses it.
    bool compile(const std::string& language, const std::string& poText)
    {
        if (folder_.empty())
            return false;
        const std::filesystem::path messages = folder_ / language / "LC_MESSAGES";
        const std::filesystem::path po = folder_ / (language + ".po");
        std::ofstream(po) << poText;
        std::error_code failed;
        std::filesystem::create_directories(messages, failed);
        const std::string command =
            "msgfmt -o " + (messages / (std::string(kTextDomain) + ".mo")).string() + " " + po.string();
        if (failed || std::system(command.c_str()) != 0)
            return false;
        bindtextdomain(kTextDomain, folder_.c_str());
        bind_textdomain_codeset(kTextDomain, "UTF-8");
        textdomain(kTextDomain);
        return true;
    }

    // Compiled and chosen: the test may expect German.
    bool ready() const { return compiled_ && inLocale_; }

private:
    std::filesystem::path folder_;
    bool spoken_ = false;
    bool compiled_ = false;
    bool inLocale_ = false;
};
