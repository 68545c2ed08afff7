// A catalogue of the wizard's text domain compiled by a test into a folder of its own and bound
// in place of the installed ones (a test may do that; the program may not).
#pragma once

#include <libintl.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

#include "utils/i18n.h"

extern "C" int _nl_msg_cat_cntr;

class LanguageCatalogue {
public:
    LanguageCatalogue()
    {
        char pattern[] = "/tmp/test-catalogue-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    ~LanguageCatalogue() { std::system(("rm -rf " + folder_).c_str()); }
    LanguageCatalogue(const LanguageCatalogue&) = delete;
    LanguageCatalogue& operator=(const LanguageCatalogue&) = delete;

    // Compiles the catalogue's text (a po file's content) for the language and binds the domain
    // to it; false when msgfmt refuses it.
    bool compile(const std::string& language, const std::string& poText)
    {
        const std::string messages = folder_ + "/" + language + "/LC_MESSAGES";
        const std::string po = folder_ + "/" + language + ".po";
        std::ofstream(po) << poText;
        if (std::system(("mkdir -p " + messages + " && msgfmt -o " + messages + "/" + kTextDomain + ".mo " + po)
                            .c_str()) != 0)
            return false;
        bindtextdomain(kTextDomain, folder_.c_str());
        bind_textdomain_codeset(kTextDomain, "UTF-8");
        textdomain(kTextDomain);
        return true;
    }

private:
    std::string folder_;
};

// Gettext's language switched in-process, as the wizard's language choice does.
inline void speakInTest(const char* language)
{
    setenv("LANGUAGE", language, 1);
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    ++_nl_msg_cat_cntr;
}
