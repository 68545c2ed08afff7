// The language choice on the welcome page, and the record written in the chosen language.
// From then on the wizard's every page is in the chosen language, switched in place (the same
// widgets, handlers and state).
#pragma once

#include <gtkmm.h>

#include <string>

#include "utils/i18n.h"

extern Gtk::ComboBoxText* combobox_language;

// Keeps every translatable text of the definition by its object, fills the choice with the
// system's language first and shows the window in it. Runs once the registry is filled; false
// when the definition has no language choice.
bool prepare_language_choice(const Glib::RefPtr<Gtk::Builder>& builder);

// Shows every text of the window and its dialogs in the language ("de", "fr", "es", "en").
void show_language(const std::string& code);

void on_combobox_language_changed();
