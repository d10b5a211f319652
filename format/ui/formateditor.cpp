// The main citation format editor and its small dialogs.
#include "format/ui/formateditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/messages.h"
#include "core/ui/stepspinbox.h"
#include "format/formateditor.h"
#include "format/ui/editorwidgets.h"
#include "storage/database.h"
#include "platform/qt/messagebox_qt.h"
#include "platform/qt/qtext.h"

namespace qib {

// Gives the number of records in the database's list, or 0 when no database is attached.
// EditNumberFormat passes it to TakeTextFirstNumber.
int FormatEditorContext::RecordCount() const { return database != nullptr ? database->list.recordTotal : 0; }

namespace {

// Makes a radio button that carries its fixed control id. It is parented to `parent` so that the
// dialog owns it.
QRadioButton* Radio(QWidget* parent, const char16_t* text, int id) {
  auto* r = new QRadioButton(ToQString(text), parent);
  SetControlId(r, id);
  return r;
}
// Makes a check box that carries its fixed control id and starts in the state `on`.
QCheckBox* Check(QWidget* parent, const char16_t* text, int id, bool on) {
  auto* c = new QCheckBox(ToQString(text), parent);
  SetControlId(c, id);
  c->setChecked(on);
  return c;
}

// Radios of which the chosen one, chosen again, clears the choice.
void MakeClearableRadios(std::initializer_list<QRadioButton*> radios) {
  // Auto-exclusivity is switched off so that Qt no longer forces exactly one choice. Each radio's
  // click handler unchecks the others, so at most one stays checked, and none can be checked. The
  // lambda keeps its own vector copy of the list because the initializer_list's storage ends with
  // this call. The connection's context is the radio itself.
  for (QRadioButton* r : radios) {
    r->setAutoExclusive(false);
    QObject::connect(r, &QRadioButton::clicked, r, [r, all = std::vector<QRadioButton*>(radios)](bool on) {
      if (!on) return;  // a second click on the chosen one clears it
      for (QRadioButton* other : all)
        if (other != r) other->setChecked(false);
    });
  }
}

}  // namespace

// ---- QibFormatFirst / QibEditFormatFirst ------------------------------------------

int RunFormatFirstDialog(WindowHandle owner, FormatEditorContext& context, CitationFormat& working,
                         bool libraryForm, bool showStoreAsNew) {
  // The template name depends on the form. In the library form the name and comment are editable.
  // Otherwise the name is a label, with a button that fetches a format from the library. Every
  // control writes into `working` at the moment it is clicked, not at OK. So a cancelled dialog
  // returns kEditFormatCancelled with `working` already changed.
  CheckedDialog dialog(ToQWidget(owner), libraryForm ? QStringLiteral("QibEditFormatFirst")
                                                      : QStringLiteral("QibFormatFirst"),
                       ToQString(u"引用文献の書式"), kHelpFormatFirst, context.Help());
  auto* layout = new QVBoxLayout(&dialog);
  auto* top = new QGridLayout;
  // This is declared before the library button's handler, which captures it by reference. It
  // receives `refresh` only after `refresh` exists, which happens before exec, so the handler
  // never calls an empty function.
  std::function<void()> refreshAll;
  QLabel* nameLabel = nullptr;
  QLineEdit* nameEdit = nullptr;
  QPlainTextEdit* comment = nullptr;
  top->addWidget(new QLabel(ToQString(u"書式名"), &dialog), 0, 0);
  if (libraryForm) {
    nameEdit = new QLineEdit(ToQString(SlotText(working.FormatName)), &dialog);
    nameEdit->setMaxLength(static_cast<int>(kFormatNameUnits) - 1);
    SetControlId(nameEdit, kIdFirstName);
    top->addWidget(nameEdit, 0, 1);
    comment = new QPlainTextEdit(ToQString(SlotText(working.FormatComment)), &dialog);
    SetControlId(comment, kIdFirstComment);
    comment->setMaximumHeight(80);
    top->addWidget(new QLabel(ToQString(u"ｺﾒﾝﾄ"), &dialog), 1, 0);
    top->addWidget(comment, 1, 1);
  } else {
    nameLabel = new QLabel(ToQString(SlotText(working.FormatName)), &dialog);
    SetControlId(nameLabel, kIdFirstName);
    top->addWidget(nameLabel, 0, 1);
    // This button is only in the non-library form, where the name is a read-only label.
    QPushButton* library = dialog.MakeButton(ToQString(u"書式ﾌｧｲﾙ"), kIdFirstLibrary);
    top->addWidget(library, 0, 2);
    // The chooser works on a copy. `working` is replaced only when ChooseFormatFromFile returns 1,
    // which means a format was loaded or stored. A cancel or an unopened library leaves it
    // untouched. The label and every control are then redrawn from the new format.
    QObject::connect(library, &QPushButton::clicked, &dialog, [&] {
      CitationFormat chosen = working;
      if (ChooseFormatFromFile(ToWindowHandle(&dialog), *context.dialogs, chosen, kFormatFromEditor) == 1) {
        working = chosen;
        nameLabel->setText(ToQString(SlotText(working.FormatName)));
        refreshAll();
      }
    });
  }
  layout->addLayout(top);

  // There are three rows of paired radios: sorting, in-text citation style and list numbering.
  // Each row has a detail button. The citation-method button spans the fourth row.
  auto* grid = new QGridLayout;
  auto* sortGroup = new QButtonGroup(&dialog);
  QRadioButton* sorted = Radio(&dialog, u"文献ﾘｽﾄを並べ替える(&S)", kIdFirstSorted);
  QRadioButton* unsorted = Radio(&dialog, u"並べ替えない(&N)", kIdFirstUnsorted);
  sortGroup->addButton(sorted);
  sortGroup->addButton(unsorted);
  QPushButton* sortKeys = dialog.MakeButton(ToQString(u"詳細設定"), kIdFirstSortKeys);
  auto* textGroup = new QButtonGroup(&dialog);
  QRadioButton* byNumber = Radio(&dialog, u"文中引用を番号で行う(&1)", kIdFirstByNumber);
  QRadioButton* byAuthor = Radio(&dialog, u"文中引用を著者名で行う(&2)", kIdFirstByAuthor);
  textGroup->addButton(byNumber);
  textGroup->addButton(byAuthor);
  QPushButton* textDetail = dialog.MakeButton(ToQString(u"詳細設定"), kIdFirstTextDetail);
  auto* listGroup = new QButtonGroup(&dialog);
  QRadioButton* numbered = Radio(&dialog, u"文献ﾘｽﾄに番号を付ける(&3)", kIdFirstNumbered);
  QRadioButton* unnumbered = Radio(&dialog, u"番号を付けない(&4)", kIdFirstUnnumbered);
  listGroup->addButton(numbered);
  listGroup->addButton(unnumbered);
  QPushButton* listDetail = dialog.MakeButton(ToQString(u"詳細設定"), kIdFirstListDetail);
  QPushButton* method = dialog.MakeButton(ToQString(u"引用方法の詳細設定"), kIdFirstMethod);
  grid->addWidget(sorted, 0, 0);
  grid->addWidget(unsorted, 0, 1);
  grid->addWidget(sortKeys, 0, 2);
  grid->addWidget(byNumber, 1, 0);
  grid->addWidget(byAuthor, 1, 1);
  grid->addWidget(textDetail, 1, 2);
  grid->addWidget(numbered, 2, 0);
  grid->addWidget(unnumbered, 2, 1);
  grid->addWidget(listDetail, 2, 2);
  grid->addWidget(method, 3, 0, 1, 3);
  layout->addLayout(grid);

  // Rebuilds every control from `working`. Each radio pair mirrors a field being zero or nonzero.
  // The sort-keys button is enabled only while sorting is on and an editSortKeys hook is
  // installed. The method button follows CitationMethodAllowed. The name and comment edits are
  // reloaded from the format's slots.
  auto refresh = [&] {
    sorted->setChecked(working.SortRequired != 0);
    unsorted->setChecked(working.SortRequired == 0);
    sortKeys->setEnabled(working.SortRequired != 0 && static_cast<bool>(context.editSortKeys));
    byNumber->setChecked(working.Text.Numbering != 0);
    byAuthor->setChecked(working.Text.Numbering == 0);
    numbered->setChecked(working.List.Numbering != 0);
    unnumbered->setChecked(working.List.Numbering == 0);
    method->setEnabled(CitationMethodAllowed(working));
    if (nameEdit != nullptr) nameEdit->setText(ToQString(SlotText(working.FormatName)));
    if (comment != nullptr) comment->setPlainText(ToQString(SlotText(working.FormatComment)));
  };
  refresh();
  refreshAll = refresh;
  // Puts the citation method back to kMethodNormal. The switches that change sorting to on, the
  // in-text style to author, or the list to unnumbered all call it.
  auto resetMethod = [&] { working.CitationMethod = kMethodNormal; };
  // With sorting on, ChooseCitationMethod returns 0 without opening, so the method is reset here
  // as well.
  QObject::connect(sorted, &QRadioButton::clicked, &dialog, [&] {
    working.SortRequired = 1;
    resetMethod();
    refresh();
  });
  QObject::connect(unsorted, &QRadioButton::clicked, &dialog, [&] {
    working.SortRequired = 0;
    refresh();
  });
  // ChooseCitationByNumber decides which fields change when numbered citations are chosen. This
  // handler only redraws afterwards.
  QObject::connect(byNumber, &QRadioButton::clicked, &dialog, [&] {
    ChooseCitationByNumber(working);
    refresh();
  });
  QObject::connect(byAuthor, &QRadioButton::clicked, &dialog, [&] {
    working.Text.Numbering = 0;
    resetMethod();
    refresh();
  });
  QObject::connect(numbered, &QRadioButton::clicked, &dialog, [&] {
    working.List.Numbering = 1;
    refresh();
  });
  // Unnumbered lists are refused with a beep while in-text citations are numbered. Qt has already
  // checked the clicked radio, so the `refresh` that follows checks "numbered" again and undoes
  // the click.
  QObject::connect(unnumbered, &QRadioButton::clicked, &dialog, [&] {
    if (working.Text.Numbering != 0) {
      context.Beep();
    } else {
      working.List.Numbering = 0;
      resetMethod();
    }
    refresh();
  });
  // The button is disabled without the hook, but the call is still guarded.
  QObject::connect(sortKeys, &QPushButton::clicked, &dialog, [&] {
    if (context.editSortKeys) context.editSortKeys(ToWindowHandle(&dialog), working);
    refresh();
  });
  // Numbered in-text citations open the number dialog for the in-text part, with the superscript
  // box shown. Author citations open the in-text sheet instead.
  QObject::connect(textDetail, &QPushButton::clicked, &dialog, [&] {
    if (working.Text.Numbering != 0) EditNumberFormat(ToWindowHandle(&dialog), context, working.Text, true);
    else EditTextCitationFormat(ToWindowHandle(&dialog), context, working);
    refresh();
  });
  // The list title goes through a std::u16string. It is written back into its slot only when
  // EditListFormat reports 1.
  QObject::connect(listDetail, &QPushButton::clicked, &dialog, [&] {
    std::u16string title(SlotText(working.TitleOfList));
    if (EditListFormat(ToWindowHandle(&dialog), context, working.List, title, working.Text.Numbering != 0,
                       kListSheetEditor) == 1)
      SetSlotText(working.TitleOfList, title);
    refresh();
  });
  QObject::connect(method, &QPushButton::clicked, &dialog, [&] {
    ChooseCitationMethod(ToWindowHandle(&dialog), context, working);
    refresh();
  });

  // The definition-file button exists only in the library form, so nameEdit and comment are
  // non-null inside its handler.
  auto* buttons = new QHBoxLayout;
  if (libraryForm) {
    QPushButton* definition = dialog.MakeButton(ToQString(u"書式定義ﾌｧｲﾙ"), kIdFirstDefinition);
    buttons->addWidget(definition);
    // The edits are flushed into `working` first, so that a definition file being written carries
    // the name and comment typed so far. After a successful read (1), `refresh` shows the loaded
    // values.
    QObject::connect(definition, &QPushButton::clicked, &dialog, [&] {
      SetSlotText(working.FormatName, nameEdit->text().toStdU16String());
      SetSlotText(working.FormatComment, comment->toPlainText().toStdU16String());
      if (ReadOrWriteFormatDefinition(ToWindowHandle(&dialog), *context.dialogs, working) == 1) refresh();
    });
  }
  QPushButton* common = dialog.MakeButton(ToQString(u"共通の情報"), kIdFirstCommon);
  buttons->addWidget(common);
  // The help topic is offset from kHelpCommonInformation by 2 when sorting is on and by 1 for
  // author citations. For example, a sorted format cited by author opens topic
  // kHelpCommonInformation + 3, and an unsorted numbered one opens the base topic.
  QObject::connect(common, &QPushButton::clicked, &dialog, [&] {
    const auto help = context.Help();
    if (help) help(kHelpCommonInformation + (working.SortRequired != 0 ? 2 : 0) + (working.Text.Numbering == 0 ? 1 : 0));
  });
  // Stays kEditFormatOk unless the "新規保存" button closes the dialog.
  int result = kEditFormatOk;
  if (showStoreAsNew) {
    QPushButton* storeNew = dialog.MakeButton(ToQString(u"新規保存"), kIdFirstStoreNew);
    buttons->addWidget(storeNew);
    // The flag is set before accept() so that the check and the close see it. When accept() does
    // not close the dialog (the check refused), the flag is dropped again. This keeps a later
    // plain OK from being reported as store-as-new.
    QObject::connect(storeNew, &QPushButton::clicked, &dialog, [&] {
      result = kEditFormatStoreNew;
      dialog.accept();
      if (dialog.result() != QDialog::Accepted) result = kEditFormatOk;
    });
  }
  buttons->addStretch();
  layout->addLayout(buttons);
  dialog.AddOkCancelRow(layout, ToQString(kOkText), true);
  // ApplyFormatFirstOk runs on every OK. In the library form, an undecided name stops the close
  // with a message, and the user stays in the dialog. Only a decided name and the comment are
  // copied into the format's slots.
  dialog.check = [&] {
    ApplyFormatFirstOk(working);
    if (libraryForm) {
      const std::u16string name = nameEdit->text().toStdU16String();
      if (IsUndecidedFormatName(name)) {
        ShowMessage(ToWindowHandle(&dialog), kMsgNameTheFormat, kMsgKindOk, 0);
        refresh();
        return false;
      }
      SetSlotText(working.FormatName, name);
      SetSlotText(working.FormatComment, comment->toPlainText().toStdU16String());
    }
    return true;
  };
  // A cancel wins over any store-as-new choice.
  if (dialog.exec() != QDialog::Accepted) return kEditFormatCancelled;
  return result;
}

// Both editor hooks build a fresh FormatEditorContext through `make` on each call, and they ignore
// the FormatState they receive. The library editor's hook keeps a pointer to `hooks`, so `hooks`
// must outlive `dialogs.editFormat`.
void InstallFormatEditor(OutputHooks& hooks, FormatDialogContext& dialogs, std::function<FormatEditorContext()> make) {
  hooks.formatFirst = [make](WindowHandle owner, FormatState&, CitationFormat& working, bool showStoreAsNew) {
    FormatEditorContext context = make();
    return RunFormatFirstDialog(owner, context, working, false, showStoreAsNew);
  };
  hooks.libraryFirst = [make](WindowHandle owner, FormatState&, CitationFormat& working, bool showStoreAsNew) {
    FormatEditorContext context = make();
    return RunFormatFirstDialog(owner, context, working, true, showStoreAsNew);
  };
  OutputHooks* h = &hooks;
  dialogs.editFormat = [h](WindowHandle owner, FormatState& state, bool showStoreAsNew) {
    return EditCitationFormat(*h, owner, nullptr, nullptr, nullptr, kEditFormatLibrary, showStoreAsNew, state);
  };
}

// ---- the in-text sheet ----------------------------------------------------------------

int EditTextCitationFormat(WindowHandle owner, FormatEditorContext& context, CitationFormat& working) {
  // The sheet edits a copy of the in-text part plus a local copy of the double-byte output
  // setting. Both reach `working` and the state only when the sheet is accepted.
  FormatState& state = context.state();
  OutputFormat part = working.Text;
  int outputDoubleByte = GetOutputDoubleByte(state);
  FormatSheet sheet(ToQWidget(owner), QStringLiteral("QibTextSheet"), ToQString(u"文献の文中引用の書式"),
                    context.Help());

  // QibTextMain
  QComboBox* types = nullptr;
  QLineEdit* own = nullptr;
  QCheckBox* arranged = nullptr;
  std::unique_ptr<AuthorListBoxes> lists;
  bool ownMissing = false;
  // This main-page callback reads the page back into `part`. It sets the cite type and the command
  // text, and it records in ownMissing whether the user's own template was left empty. The check
  // wrapper installed below acts on that flag.
  QWidget* main = sheet.AddPage(QStringLiteral("QibTextMain"), ToQString(u"文中引用の書式"), kHelpTextMain, [&] {
    const int type = types->currentIndex();
    part.CiteType = static_cast<int16_t>(type);
    ownMissing = false;
    // An own template is stored and also split into the state by SplitOwnCiteString. A built-in
    // type's command is its row's opening, template and closing joined.
    if (type == kOwnCiteType) {
      const std::u16string text = own->text().toStdU16String();
      if (text.empty()) {
        ShowMessage(ToWindowHandle(&sheet), kMsgNoFormatText, kMsgKindOk, 0);
        ownMissing = true;
      } else {
        SetSlotText(part.Command, text);
        SplitOwnCiteString(state, kOwnCiteType, text);
      }
    } else {
      const CiteTypeRow& row = GetBuiltInCiteType(type);
      SetSlotText(part.Command, row.Opening + row.Template + row.Closing);
    }
    // The author counts and list settings are taken before the arranged bit. Only kCiteArranged is
    // changed in CiteOption; the other option bits are kept.
    TakeTextAuthorCounts(part, lists->AuthorNumber(), lists->LeadingAuthor());
    lists->Take(part);
    part.CiteOption = static_cast<int16_t>(arranged->isChecked() ? (part.CiteOption | kCiteArranged)
                                                                 : (part.CiteOption & ~kCiteArranged));
  });
  {
    auto* grid = new QGridLayout(main);
    types = new QComboBox(main);
    SetControlId(types, kIdCiteTypes);
    for (int i = 0; i < kCiteTypeRows; ++i) types->addItem(ToQString(GetBuiltInCiteType(i).Label));
    // A stored cite type outside the table is shown as the nearest row. For example, -1 selects
    // row 0.
    types->setCurrentIndex(std::clamp<int>(part.CiteType, 0, kCiteTypeRows - 1));
    // The own-template edit is filled only when the own type is stored. It is visible only while
    // that type is selected in the combo box.
    own = new QLineEdit(part.CiteType == kOwnCiteType ? ToQString(SlotText(part.Command)) : QString(), main);
    own->setMaxLength(static_cast<int>(kCommandUnits) - 1);
    SetControlId(own, kIdOwnTemplate);
    own->setVisible(part.CiteType == kOwnCiteType);
    QObject::connect(types, &QComboBox::currentIndexChanged, own, [own](int i) { own->setVisible(i == kOwnCiteType); });
    grid->addWidget(types, 0, 0, 1, 2);
    grid->addWidget(own, 0, 2, 1, 2);
    lists = std::make_unique<AuthorListBoxes>(main, grid, 1, part);
    arranged = Check(main, u"ﾌﾟﾛｸﾞﾗﾑに自動的に形式を整えさせる", kIdArranged, (part.CiteOption & kCiteArranged) != 0);
    grid->addWidget(arranged, 5, 0, 1, 4);
  }

  // QibTextOption
  QWidget* option = sheet.AddPage(QStringLiteral("QibTextOption"), ToQString(u"著者名の書式"), kHelpTextOption, {});
  std::unique_ptr<AuthorNameBoxes> names;
  {
    auto* layout = new QVBoxLayout(option);
    names = std::make_unique<AuthorNameBoxes>(option, layout, context, part);
    QCheckBox* ignore = Check(option, u"ﾘｯﾁﾃｷｽﾄﾌｧｲﾙの書き込みにおいて和文引用を無視する", kIdIgnoreJapanese,
                              outputDoubleByte == 0);
    // The box is inverted: checked means outputDoubleByte 0, unchecked means 1. The lambda holds a
    // reference to the local, which lives until the sheet has closed.
    QObject::connect(ignore, &QCheckBox::clicked, option, [&outputDoubleByte](bool on) { outputDoubleByte = on ? 0 : 1; });
    layout->addWidget(ignore);
  }
  sheet.Finish();
  // The check installed by Finish is kept and called first. The main page's callback sets
  // ownMissing there, before the wrapper reads it.
  auto leaveCheck = sheet.check;
  sheet.check = [&, leaveCheck] {
    leaveCheck();
    if (ownMissing) {
      // Returns the user to the main page, where the empty own-template edit is.
      sheet.tabs()->setCurrentIndex(0);
      return false;
    }
    return true;
  };
  // A cancel returns -1 and leaves `working` and the state as they were.
  if (sheet.exec() != QDialog::Accepted) return -1;
  working.Text = part;
  SetOutputDoubleByte(state, outputDoubleByte);
  return 0;
}

// ---- QibFormatNumber ---------------------------------------------------------------------

int EditNumberFormat(WindowHandle owner, FormatEditorContext& context, OutputFormat& part, bool inText) {
  // Works on a copy. `part` is replaced only on OK, which returns 1. A cancel returns 0.
  OutputFormat copy = part;
  CheckedDialog dialog(ToQWidget(owner), QStringLiteral("QibFormatNumber"), ToQString(u"番号の書式"),
                       kHelpFormatNumber, context.Help());
  auto* layout = new QGridLayout;
  auto* styles = new QComboBox(&dialog);
  SetControlId(styles, kIdNumberStyle);
  styles->addItems(NumberStyleLabels());
  // A number style outside the table is clamped to its nearest row.
  styles->setCurrentIndex(std::clamp<int>(copy.NumberType, 0, kNumberStyleRows - 1));
  auto* first = new StepRangeSpinBox(&dialog, 0, 99999, 1, 999);
  // At the minimum of 0 the box shows "-". This is the value used for number style 0.
  first->setSpecialValueText(QStringLiteral("-"));
  SetControlId(first, kIdFirstNumber);
  first->setValue(copy.NumberType == 0 ? 0 : copy.StartNumber);
  QCheckBox* arranged = Check(&dialog, u"ﾌﾟﾛｸﾞﾗﾑに自動的に形式を整えさせる", kIdNumberArranged,
                              (copy.CiteOption & kCiteArranged) != 0);
  QCheckBox* ranges = Check(&dialog, u"連続する3つ以上の番号を1-3のようにそろえる", kIdNumberRanges,
                            (copy.CiteOption & kCiteRanges) != 0);
  QCheckBox* superscript = Check(&dialog, u"番号を上付きにする", kIdNumberSuperscript,
                                 (copy.CiteOption & kCiteSuperscript) != 0);
  superscript->setVisible(inText);
  // Style 0 sets 0, shown as "-". Any other style takes the stored start number, but at least 1.
  // For example, StartNumber 0 with style 2 gives 1.
  QObject::connect(styles, &QComboBox::currentIndexChanged, first, [first, &copy](int style) {
    first->setValue(style == 0 ? 0 : std::max<int>(1, copy.StartNumber));
  });
  // Ranges require arranged. Unchecking arranged while ranges is checked turns it straight back
  // on, and checking ranges checks arranged. The OK step below applies the same rule.
  QObject::connect(arranged, &QCheckBox::clicked, arranged, [arranged, ranges](bool on) {
    if (!on && ranges->isChecked()) arranged->setChecked(true);  // held by the ranges
  });
  QObject::connect(ranges, &QCheckBox::clicked, ranges, [arranged](bool on) {
    if (on) arranged->setChecked(true);
  });
  layout->addWidget(styles, 0, 0);
  layout->addWidget(first, 0, 1);
  layout->addWidget(arranged, 1, 0, 1, 2);
  layout->addWidget(ranges, 2, 0, 1, 2);
  layout->addWidget(superscript, 3, 0, 1, 2);
  auto* outer = new QVBoxLayout(&dialog);
  outer->addLayout(layout);
  dialog.AddOkCancelRow(outer, ToQString(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return 0;
  copy.NumberType = static_cast<int16_t>(styles->currentIndex());
  TakeTextFirstNumber(copy, first->value(), context.RecordCount());
  // The three option bits are cleared and rebuilt; all other bits are kept. The superscript bit
  // comes from its box only for the in-text part. Otherwise the box is hidden and the existing bit
  // is kept. For example, a list part with arranged and superscript set, where the user checks
  // ranges, ends with arranged, ranges and superscript.
  int option = copy.CiteOption & ~(kCiteArranged | kCiteRanges | kCiteSuperscript);
  if (arranged->isChecked()) option |= kCiteArranged;
  if (ranges->isChecked()) option |= kCiteRanges | kCiteArranged;
  if (inText && superscript->isChecked()) option |= kCiteSuperscript;
  if (!inText) option |= copy.CiteOption & kCiteSuperscript;
  copy.CiteOption = static_cast<int16_t>(option);
  part = copy;
  return 1;
}

// ---- QibCitationMethod ----------------------------------------------------------------

int ChooseCitationMethod(WindowHandle owner, FormatEditorContext& context, CitationFormat& working) {
  // Citation methods are refused for sorted formats: 0 is returned and no dialog is shown.
  if (working.SortRequired != 0) return 0;
  CheckedDialog dialog(ToQWidget(owner), QStringLiteral("QibCitationMethod"), ToQString(u"引用方法"),
                       kHelpCitationMethod, context.Help());
  auto* layout = new QVBoxLayout(&dialog);
  QRadioButton* normal = Radio(&dialog, u"通常の引用", kIdMethodNormal);
  QRadioButton* group = Radio(&dialog, u"複数の文献をｸﾞﾙｰﾌﾟとして引用", kIdMethodGroup);
  QRadioButton* duplicated = Radio(&dialog, u"同一の文献ﾚｺｰﾄﾞを繰り返して引用", kIdMethodDuplicated);
  // The radios can be cleared. A dialog closed with none checked stores kMethodNormal.
  MakeClearableRadios({normal, group, duplicated});
  auto* templ = new QLineEdit(ToQString(SlotText(working.DupRecordTemplate)), &dialog);
  templ->setMaxLength(static_cast<int>(kCommandUnits) - 1);
  SetControlId(templ, kIdTemplate);
  QRadioButton* radios[3] = {normal, group, duplicated};
  // The stored method picks normal, group or duplicated by position, clamped to those three. The
  // template edit is enabled only while "duplicated" is checked.
  radios[std::clamp<int>(working.CitationMethod, 0, 2)]->setChecked(true);
  templ->setEnabled(duplicated->isChecked());
  QObject::connect(duplicated, &QRadioButton::toggled, templ, [templ](bool on) { templ->setEnabled(on); });
  layout->addWidget(normal);
  layout->addWidget(group);
  layout->addWidget(duplicated);
  layout->addWidget(templ);
  dialog.AddOkCancelRow(layout, ToQString(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // At most one radio can be checked, so the later tests only replace the default. The template is
  // stored only for the duplicated method; otherwise the old template is kept.
  int method = kMethodNormal;
  if (group->isChecked()) method = kMethodGroup;
  if (duplicated->isChecked()) method = kMethodDuplicated;
  working.CitationMethod = static_cast<int16_t>(method);
  if (method == kMethodDuplicated) SetSlotText(working.DupRecordTemplate, templ->text().toStdU16String());
  return 1;
}

// ---- QibSetPunctOption / QibSetAuthorOption ----------------------------------------

int ChoosePunctOption(WindowHandle owner, FormatEditorContext& context, int punctuation) {
  // The dialog runs only when one of the two punctuation bits is set; otherwise 0 is returned at
  // once. The comma radio starts checked only when kPunctCommaPeriod is set. A lone
  // kPunctPeriodOnly starts on "no comma".
  if ((punctuation & (kPunctCommaPeriod | kPunctPeriodOnly)) == 0) return 0;
  CheckedDialog dialog(ToQWidget(owner), QStringLiteral("QibSetPunctOption"), ToQString(u"句読点のｵﾌﾟｼｮﾝ"),
                       kHelpPunctOption, context.Help());
  auto* layout = new QVBoxLayout(&dialog);
  QRadioButton* comma = Radio(&dialog, u"姓と名前をｺﾝﾏで区切る", kIdPunctComma);
  QRadioButton* noComma = Radio(&dialog, u"姓と名前の間にｺﾝﾏを入れない", kIdPunctNoComma);
  (punctuation & kPunctCommaPeriod ? comma : noComma)->setChecked(true);
  layout->addWidget(comma);
  layout->addWidget(noComma);
  dialog.AddOkCancelRow(layout, ToQString(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // Both bits are cleared and exactly one is set. For example, choosing the comma keeps every
  // other bit and adds kPunctCommaPeriod. A cancel returns 0.
  punctuation &= ~(kPunctCommaPeriod | kPunctPeriodOnly);
  return punctuation | (comma->isChecked() ? kPunctCommaPeriod : kPunctPeriodOnly);
}

// When both reverse bits are set, "first only" wins at the start. With neither bit set, "all" is
// shown. The result clears both bits and sets at most one: "all" leaves both clear. A cancel
// returns 0.
int ChooseAuthorOption(WindowHandle owner, FormatEditorContext& context, int authorFlags) {
  CheckedDialog dialog(ToQWidget(owner), QStringLiteral("QibSetAuthorOption"), ToQString(u"姓名入れ替えのｵﾌﾟｼｮﾝ"),
                       kHelpAuthorOption, context.Help());
  auto* layout = new QVBoxLayout(&dialog);
  QRadioButton* all = Radio(&dialog, u"全ての著者", kIdReverseAll);
  QRadioButton* first = Radio(&dialog, u"先頭の著者のみ", kIdReverseFirst);
  QRadioButton* rest = Radio(&dialog, u"二番目の著者以降", kIdReverseRest);
  if (authorFlags & kAuthorReverseFirst) first->setChecked(true);
  else if (authorFlags & kAuthorReverseRest) rest->setChecked(true);
  else all->setChecked(true);
  layout->addWidget(all);
  layout->addWidget(first);
  layout->addWidget(rest);
  dialog.AddOkCancelRow(layout, ToQString(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return 0;
  authorFlags &= ~(kAuthorReverseFirst | kAuthorReverseRest);
  if (first->isChecked()) authorFlags |= kAuthorReverseFirst;
  if (rest->isChecked()) authorFlags |= kAuthorReverseRest;
  return authorFlags;
}

// ---- QibGetTextSample / SetToUpper -----------------------------------------------------

int ChooseFormatBySample(WindowHandle owner, FormatEditorContext& context, std::u16string& text) {
  // The sample texts end in a backslash followed by "n", not a newline. On OK the chosen sample is
  // copied into `text` and its index 0 to 2 is returned. A cancel returns -1 and leaves `text`
  // unchanged.
  static constexpr std::u16string_view kSamples[3] = {u"A: T S,Y\\n", u"A (Y) T S\\n", u"A: T J (Y) V:P\\n"};
  CheckedDialog dialog(ToQWidget(owner), QStringLiteral("QibGetTextSample"), ToQString(u"書式の実例"),
                       kHelpTextSample, context.Help());
  auto* layout = new QVBoxLayout(&dialog);
  const int ids[3] = {kIdSample1, kIdSample2, kIdSample3};
  QRadioButton* radios[3];
  for (int i = 0; i < 3; ++i) {
    radios[i] = new QRadioButton(ToQString(kSamples[i]), &dialog);
    SetControlId(radios[i], ids[i]);
    layout->addWidget(radios[i]);
  }
  radios[0]->setChecked(true);
  dialog.AddOkCancelRow(layout, ToQString(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return -1;
  for (int i = 0; i < 3; ++i) {
    if (radios[i]->isChecked()) {
      text.assign(kSamples[i]);
      return i;
    }
  }
  return -1;
}

// Each box stands for one bit of ToUpper. Bits with no box, such as 0x1, 0x10 and 0x40, pass
// through unchanged. For example, ToUpper 0x11 with only "表題" checked becomes 0x15. The result is
// 1 on OK and 0 on cancel.
int EditUppercaseFields(WindowHandle owner, FormatEditorContext& context, OutputFormat& format) {
  CheckedDialog dialog(ToQWidget(owner), QStringLiteral("SetToUpper"), ToQString(u"大文字で出力する項目"),
                       kHelpToUpper, context.Help());
  auto* layout = new QVBoxLayout(&dialog);
  struct Box {
    const char16_t* text;
    int id;
    int bit;
  } boxes[] = {{u"著者名", kIdUpperAuthors, 0x2},  {u"表題", kIdUpperTitle, 0x4},
               {u"出典", kIdUpperSource, 0x8},     {u"ｷｰﾜｰﾄﾞ", kIdUpperKeywords, 0x20},
               {u"英文著者名", kIdUpperWestern, 0x80}};
  std::vector<std::pair<QCheckBox*, int>> checks;
  for (const Box& b : boxes) {
    QCheckBox* c = Check(&dialog, b.text, b.id, (format.ToUpper & b.bit) != 0);
    layout->addWidget(c);
    checks.emplace_back(c, b.bit);
  }
  dialog.AddOkCancelRow(layout, ToQString(kOkText), true);
  if (dialog.exec() != QDialog::Accepted) return 0;
  int upper = format.ToUpper;
  for (const auto& [c, bit] : checks) upper = c->isChecked() ? (upper | bit) : (upper & ~bit);
  format.ToUpper = static_cast<int16_t>(upper);
  return 1;
}

}  // namespace qib
