// Source reform's seam between the shell state, the dialogs and the engine.
#include "shell/sourcereformseam.h"

#include "import/sourcereform.h"
#include "import/ui/sourcereformdialogs.h"
#include "platform/qt/messagebox_qt.h"
#include "shell/fonts.h"
#include "shell/listwindow.h"
#include "shell/shellstate.h"
#include "storage/ui/dictionarydialog.h"

namespace qib {

// The context keeps a pointer to s.dictionary, and it reads the font and the four colours at the
// moment it is built, so it must not outlive the ShellState it came from.
DictionaryPickContext MakeDictionaryPickContext(ShellState& s) {
  DictionaryPickContext context;
  context.dictionary = &s.dictionary;
  context.settingsFile = s.settingsFile();
  context.font = MakeDisplayFont(s.displayFont);
  context.text = ColorFromRgbValue(s.colors.text);
  context.background = ColorFromRgbValue(s.colors.background);
  context.highlight = ColorFromRgbValue(s.colors.id);
  context.selection = ColorFromRgbValue(s.selectColors.current);
  return context;
}

void InstallSourceReform(ShellState& s) {
  s.sourceReform.dictionary = &s.dictionary;
  // The lambda captures s by reference and builds a fresh context on each pick, so font or colour
  // changes made after installation still reach the pick dialog; s must outlive the reform's
  // confirm hook.
  auto pick = [&s](QWidget* parent) {
    return PickFromDictionary(parent, MakeDictionaryPickContext(s));
  };
  s.sourceReform.confirmHook = MakeReformConfirmHook(pick, s.folders.showHelp);
}

// It passes the shell's reform state, settings file and help callback as they are when the command
// runs, and it returns the engine's result unchanged.
int RecordSourceReformCommand(ShellState& s, QWidget* owner, RecordBuffer& edit) {
  return RunRecordSourceReform(owner, s.sourceReform, s.settingsFile(), edit, s.folders.showHelp);
}

int ListSourceReformCommand(ShellState& s, QWidget* owner) {
  return RunListSourceReform(owner, s.sourceReform, s.settingsFile(), s.db, s.folders.showHelp);
}

}  // namespace qib
