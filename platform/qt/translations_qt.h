// Qt's own texts in the language of the interface: the buttons of message boxes
// and property sheets, the file dialogs' labels, buttons and columns. On the
// system the program was written for these come from the system in Japanese;
// here they come from Qt's Japanese translations.
#pragma once

namespace qib {

// Installs Qt's Japanese translations (qtbase_ja from Qt's translation folder)
// into the running application and makes Japanese the default locale, so that
// file types and other texts Qt looks up by locale are Japanese too. Installed
// once per application; true when the translations are in force, false when
// there is no application or the translation file cannot be loaded (Qt's texts
// then stay English).
bool InstallQtTranslations();

// Makes Japanese the locale Qt formats with: its default locale and the system
// locale, whose dates and sizes Qt's own dialogs show (the file dialog's date
// column), whatever the user's environment says. Qt reads the system locale from
// the environment once, the first time it is asked, so this runs before the
// application object is made; the environment and the C library's locale are
// left as they were, for the programs Qib starts.
void UseJapaneseLocale();

}  // namespace qib
