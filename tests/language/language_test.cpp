// Which language the wizard starts in, and how it lists the languages.
// Also which texts of the interface definition it shows again in another language.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "language/definition_texts.h"
#include "language/language.h"

// The cases check that LANGUAGE's colon-separated list is tried first, then LC_ALL, LC_MESSAGES
// and LANG. From a locale only the language code before "_" counts, and it must equal one of ours
// in full, so "deu" gives English. A "C" or "POSIX" value gives English even over a German LANG,
// and English is also the answer when nothing matches.
TEST(LanguageFromEnvironment, FirstOfOursInGettextsOrderEnglishOtherwise)
{
    // The variables are given in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as the case
    // comments and the failure message below name them.
    struct Case {
        LocaleVariables variables;
        std::string language;
    };
    const Case cases[] = {
        {{"", "", "", ""}, "en"},
        {{"", "", "", "de_DE.UTF-8"}, "de"},
        {{"", "", "", "fr_CA.UTF-8@euro"}, "fr"},
        {{"", "", "", "es"}, "es"},
        {{"", "", "", "it_IT.UTF-8"}, "en"},
        {{"", "", "", "C.UTF-8"}, "en"},
        {{"", "", "", "deu"}, "en"},                         // not a code of ours, only its start
        {{"", "", "es_ES.UTF-8", "de_DE.UTF-8"}, "es"},      // LC_MESSAGES before LANG
        {{"", "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8"}, "fr"},  // LC_ALL before both
        {{"", "C", "", "de_DE.UTF-8"}, "en"},                // LC_ALL=C speaks English whatever LANG says
        {{"it:es:de", "", "", "fr_FR.UTF-8"}, "es"},         // LANGUAGE's list first, in its order
        {{"it", "", "", "fr_FR.UTF-8"}, "fr"},               // none of ours there: the locale decides
        {{"pt_BR:", "", "", ""}, "en"},
        {{"en_GB:de", "", "", ""}, "en"},
        {{"POSIX", "", "", "de_DE.UTF-8"}, "en"},
    };
    // EXPECT_EQ lets every case run after a failure, and the message prints all four variables so
    // the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(languageFromEnvironment(c.variables), c.language)
            << "LANGUAGE=" << c.variables.language << " LC_ALL=" << c.variables.lcAll
            << " LC_MESSAGES=" << c.variables.lcMessages << " LANG=" << c.variables.lang;
}

// The given language comes first and the rest follow in the fixed order German, French, Spanish,
// English, each named in its own language. A code that is not ours, such as "it", leaves that
// order unchanged.
TEST(LanguageChoices, OwnNamesTheGivenLanguageFirst)
{
    const auto names = [](const std::string& first) {
        std::string list;
        for (const LanguageChoice& choice : languageChoices(first))
            list += choice.code + "=" + choice.name + " ";
        return list;
    };
    EXPECT_EQ(names("de"), "de=Deutsch fr=Français es=Español en=English ");
    EXPECT_EQ(names("fr"), "fr=Français de=Deutsch es=Español en=English ");
    EXPECT_EQ(names("es"), "es=Español de=Deutsch fr=Français en=English ");
    EXPECT_EQ(names("en"), "en=English de=Deutsch fr=Français es=Español ");
    EXPECT_EQ(names("it"), "de=Deutsch fr=Français es=Español en=English ");
}

// Only properties marked translatable="yes" are taken, in document order, under their object's id.
// The one on an object without an id is dropped, one placed after the children still counts,
// "&amp;" is decoded and the line break is kept.
TEST(DefinitionTexts, TranslatablePropertiesByObjectWithContextAndDomain)
{
    const std::string definition = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface domain="velnor-config-tool">
  <object class="GtkWindow" id="window">
    <property name="title" translatable="yes">Velnor Configuration Tool</property>
    <property name="name">not-translatable</property>
    <child>
      <object class="GtkBox" id="box">
        <child>
          <object class="GtkLabel" id="label">
            <property name="label" translatable="yes" context="header" comments="a page">Network</property>
            <property name="tooltip_text" translatable="yes">Tom &amp; Jerry
second line</property>
          </object>
        </child>
        <child>
          <object class="GtkLabel">
            <property name="label" translatable="yes">Without an id</property>
          </object>
        </child>
      </object>
    </child>
    <property name="icon_name" translatable="no">velnor</property>
    <property name="role" translatable="yes">after the children</property>
  </object>
</interface>)";
    const DefinitionTexts texts = definitionTexts(definition);
    EXPECT_EQ(texts.domain, "velnor-config-tool");
    std::string found;
    for (const DefinitionText& text : texts.texts)
        found += text.object + "." + text.property + "[" + text.context + "]=" + text.text + "|";
    // The comments attribute does not appear in the result; only the context is carried with the
    // text.
    EXPECT_EQ(found,
              "window.title[]=Velnor Configuration Tool|label.label[header]=Network|"
              "label.tooltip_text[]=Tom & Jerry\nsecond line|window.role[]=after the children|");
    // Cut short: what came before the fault stands.
    EXPECT_EQ(definitionTexts(definition.substr(0, definition.find("<child>"))).texts.size(), 1u);
}

// The wizard's own definition: every translatable property on an object the window can reach.
TEST(DefinitionTexts, TheWizardsDefinitionWhole)
{
    std::ifstream file(VELNOR_DEFINITION_FILE);
    std::stringstream text;
    text << file.rdbuf();
    const std::string definition = text.str();
    // The raw occurrences of the marker are counted as the expected number of texts; each search
    // restarts one character past the previous hit.
    std::size_t marked = 0;
    for (std::size_t at = 0; (at = definition.find("translatable=\"yes\"", at)) != std::string::npos; ++at)
        ++marked;
    const DefinitionTexts texts = definitionTexts(definition);
    // An unreadable file gives an empty text and a count of zero on both sides, so this floor
    // stops the equality below from passing with nothing checked.
    EXPECT_GT(marked, 50u);
    EXPECT_EQ(texts.texts.size(), marked);
    // True when some text has exactly this object, property and source text.
    const auto has = [&texts](const std::string& object, const std::string& property, const std::string& source) {
        for (const DefinitionText& t : texts.texts)
            if (t.object == object && t.property == property && t.text == source)
                return true;
        return false;
    };
    EXPECT_TRUE(has("button_apply", "label", "Next"));
    EXPECT_TRUE(has("label_language", "label", "Language"));
    EXPECT_TRUE(has("window_main", "title", "Velnor Configuration Tool"));
    // Together with the count above, this shows that each marked property sits on an object that
    // has an id.
    for (const DefinitionText& t : texts.texts)
        EXPECT_FALSE(t.object.empty()) << t.text;
}
