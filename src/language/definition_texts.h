// The translatable texts of an interface definition, each by its object and property.
// A window built from it can so be shown in another language without being built again.
#pragma once

#include <string>
#include <vector>

struct DefinitionText {
    std::string object;    // the object's id
    std::string property;  // "label", "title", "tooltip_text", …
    std::string context;   // the message context, often empty
    std::string text;      // the source text, as the definition holds it
};

struct DefinitionTexts {
    std::string domain;  // the interface's own text domain; empty when it names none
    std::vector<DefinitionText> texts;
};

// Every property marked translatable="yes" of an object with an id, in the definition's order.
// A definition that is not well-formed gives what was read before the fault.
DefinitionTexts definitionTexts(const std::string& definition);
