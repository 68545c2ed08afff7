// The translatable properties found in an interface definition's text, by object and property.
#include "language/definition_texts.h"

#include <glibmm/markup.h>

namespace {

// Keeps a stack of the enclosing objects' names, so a property always belongs to its innermost
// object.
class Reader : public Glib::Markup::Parser {
public:
    DefinitionTexts found;

protected:
    void on_start_element(Glib::Markup::ParseContext&, const Glib::ustring& element,
                          const AttributeMap& attributes) override
    {
        const auto attribute = [&attributes](const char* name) {
            const auto it = attributes.find(name);
            return it == attributes.end() ? std::string() : std::string(it->second);
        };
        if (element == "interface") {
            found.domain = attribute("domain");
        } else if (element == "object" || element == "template") {
            // A template has no id, so its class stands as its name; an object without an id
            // pushes an empty name, and its properties are skipped.
            objects_.push_back(attribute(element == "object" ? "id" : "class"));
        } else if (element == "property" && !objects_.empty() && !objects_.back().empty()) {
            const std::string translatable = attribute("translatable");
            // Any of yes, true or 1 marks a property translatable; any other value leaves it out.
            if (translatable == "yes" || translatable == "true" || translatable == "1") {
                current_ = DefinitionText{objects_.back(), attribute("name"), attribute("context"), ""};
                inProperty_ = true;
            }
        }
    }

    void on_end_element(Glib::Markup::ParseContext&, const Glib::ustring& element) override
    {
        if (element == "object" || element == "template") {
            if (!objects_.empty())
                objects_.pop_back();
        } else if (element == "property" && inProperty_) {
            // The text is stored only when the property closes, because on_text may deliver it in
            // several pieces.
            found.texts.push_back(current_);
            inProperty_ = false;
        }
    }

    void on_text(Glib::Markup::ParseContext&, const Glib::ustring& text) override
    {
        // Every piece arriving while inside a translatable property is appended, so split text
        // arrives whole.
        if (inProperty_)
            current_.text += text;
    }

private:
    std::vector<std::string> objects_;
    DefinitionText current_;
    bool inProperty_ = false;
};

}  // namespace

DefinitionTexts definitionTexts(const std::string& definition)
{
    Reader reader;
    Glib::Markup::ParseContext context(reader);
    try {
        // end_parse reports a definition that stops before its elements close.
        context.parse(definition);
        context.end_parse();
    } catch (const Glib::MarkupError&) {
        // What was read before the fault stands; the toolkit itself refuses such a definition.
    }
    return reader.found;
}
