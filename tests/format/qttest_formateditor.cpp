// The citation format editor's dialogs with their real widgets, driven by
// control ids: the main editor's interlocks and OK rules in both forms, the
// in-text sheet, the number form and the citation method, the list-format sheet
// (exception slots, print form, source flags, wrap values kept, template taken)
// with both pages' previews and the capital boxes following 大文字設定, and the
// exception views.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "core/messageids.h"
#include "core/messages.h"
#include "format/citationformat.h"
#include "format/formateditor.h"
#include "format/outputhooks.h"
#include "format/ui/formateditor.h"
#include "settings/folders.h"
#include "storage/database.h"
#include "storage/fields.h"
#include "storage/recordstore.h"
#include "platform/messagebox.h"
#include "platform/scripted_hooks.h"
#include "tests/qt_dialog_driver.h"
#include "tests/qt_screenshots.h"

using namespace qib;
using qib::testing::Click;
using qib::testing::Control;
using qib::testing::WhenDialogShows;

namespace {

// The page of a sheet named `page` made current; the control `id` on it.
template <class T>
T* OnPage(QDialog* sheet, const QString& page, int id) {
  auto* tabs = sheet->findChild<QTabWidget*>();
  for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
    if (tabs->widget(i)->objectName() == page) {
      tabs->setCurrentIndex(i);
      return FindControl<T>(tabs->widget(i), id);
    }
  }
  qWarning("page %s missing", qPrintable(page));
  return nullptr;
}

// Whether the boxes shown were exactly these messages.
bool ShownMessages(const ScriptedMessageBox& boxes, std::initializer_list<int> numbers) {
  std::vector<std::u16string> shown, expected;
  for (const auto& call : boxes.calls()) shown.push_back(call.text);
  for (int n : numbers) expected.push_back(LoadMessageText(n));
  return shown == expected;
}

}  // namespace

class FormatEditorTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  DatabaseState db_;
  std::unique_ptr<FormatState> formats_ = std::make_unique<FormatState>();
  FolderState folders_;
  FormatDialogContext dialogs_;
  int beeps_ = 0;

  FormatEditorContext Context() {
    FormatEditorContext c;
    c.dialogs = &dialogs_;
    c.database = &db_;
    c.currentPosition = 1;
    return c;
  }
  // The current list part, unnumbered, with this template and "," between authors.
  OutputFormat UnnumberedList(std::u16string_view command) {
    OutputFormat format = formats_->CurrentFormat.List;
    SetSlotText(format.Command, command);
    format.Numbering = 0;
    SetSlotText(format.Separator, u",");
    return format;
  }
  void AddRecord(std::initializer_list<std::pair<int, std::u16string>> fields, uint16_t flags = 0) {
    RecordBuffer& b = db_.buffers->edit;
    RecordBuffer empty;
    ClearRecordBuffer(empty, 1);
    ClearRecordBuffer(b, 1);
    for (const auto& [field, text] : fields) SetRecordField(b, text, field);
    if (flags != 0) b.image[kWordFlags] = static_cast<uint16_t>(b.image[kWordFlags] | flags);
    QCOMPARE(SaveRecordIfChanged(nullptr, db_, b, empty, 0, true, 0), 1);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    CreateDatabaseOptions options;
    QCOMPARE(CreateDatabase(nullptr, db_, (dir_.path() + QStringLiteral("/Lib.qib")).toStdU16String(), options), 1);
    AddRecord({{kFieldAuthors, u"Smith JD, Brown FHC"},
               {kFieldTitle, u"Cell growth."},
               {kFieldSource, u"J Biol  Chem 12(3): 45-67"},
               {kFieldYear, u"1999"}});
    AddRecord({{kFieldAuthors, u"山田 太郎"}, {kFieldTitle, u"細胞の成長"}, {kFieldSource, u"医学 3:1-5"}, {kFieldYear, u"2001"}},
              kGroupReview);
    folders_.settingsFolder = dir_.path().toStdU16String();
    folders_.settingsFile = (dir_.path() + QStringLiteral("/Qib.ini")).toStdU16String();
    InitCitationFormat(*formats_, nullptr, 1);
    dialogs_.state = formats_.get();
    dialogs_.folders = &folders_;
    dialogs_.beep = [this] { ++beeps_; };
  }

  // Citing by number with no styles and an unnumbered list: OK numbers both;
  // 342 while citing by number beeps and the list stays numbered.
  void formatFirstByNumber() {
    CitationFormat working = formats_->CurrentFormat;
    working.Text.Numbering = 0;
    working.List.Numbering = 0;
    working.List.NumberType = 0;
    working.Text.NumberType = 0;
    beeps_ = 0;
    WhenDialogShows(QStringLiteral("QibFormatFirst"), [this](QDialog* d) {
      Control<QRadioButton>(d, kIdFirstByNumber)->click();
      QVERIFY(Control<QRadioButton>(d, kIdFirstNumbered)->isChecked());
      Control<QRadioButton>(d, kIdFirstUnnumbered)->click();
      QCOMPARE(beeps_, 1);
      QVERIFY(Control<QRadioButton>(d, kIdFirstNumbered)->isChecked());
      Click(d, kCtlOk);
    });
    FormatEditorContext context = Context();
    QCOMPARE(RunFormatFirstDialog(nullptr, context, working, false, false), 1);
    QCOMPARE(working.Text.NumberType, int16_t{8});
    QCOMPARE(working.List.Numbering, int16_t{1});
    QCOMPARE(working.List.NumberType, int16_t{2});
  }

  // Opened sorted, the method button is off and the method is normal after OK;
  // Cancel leaves CurrentFormat byte for byte.
  void formatFirstSortedAndCancel() {
    OutputHooks hooks;
    InstallFormatEditor(hooks, dialogs_, [this] { return Context(); });
    formats_->CurrentFormat.SortRequired = 1;
    formats_->CurrentFormat.Text.Numbering = 1;
    formats_->CurrentFormat.List.Numbering = 1;
    formats_->CurrentFormat.CitationMethod = kMethodGroup;
    WhenDialogShows(QStringLiteral("QibFormatFirst"), [](QDialog* d) {
      QVERIFY(!Control<QPushButton>(d, kIdFirstMethod)->isEnabled());
      Click(d, kCtlOk);
    });
    QCOMPARE(EditCitationFormat(hooks, nullptr, &db_, &db_.list, &db_.buffers->scratch, kEditFormatBeforeList,
                                false, *formats_),
             kEditFormatOk);
    QCOMPARE(formats_->CurrentFormat.CitationMethod, int16_t{kMethodNormal});
    formats_->CurrentFormat.SortRequired = 0;
    const std::string before = EncodeCitationFormat(formats_->CurrentFormat);
    WhenDialogShows(QStringLiteral("QibFormatFirst"), [](QDialog* d) {
      Control<QRadioButton>(d, kIdFirstByAuthor)->click();
      Click(d, kCtlCancel);
    });
    QCOMPARE(EditCitationFormat(hooks, nullptr, &db_, &db_.list, &db_.buffers->scratch, kEditFormatBeforeList,
                                false, *formats_),
             kEditFormatCancelled);
    QVERIFY(EncodeCitationFormat(formats_->CurrentFormat) == before);
  }

  // The library form refuses "＜未定＞" with message 154 and stays open.
  void libraryFormNeedsAName() {
    ScriptedMessageBox boxes;
    CitationFormat working;
    SetSlotText(working.FormatName, u"＜未定＞");
    WhenDialogShows(QStringLiteral("QibEditFormatFirst"), [](QDialog* d) {
      Click(d, kCtlOk);
      QVERIFY(d->isVisible());
      Control<QLineEdit>(d, kIdFirstName)->setText(QStringLiteral("Vancouver"));
      Click(d, kCtlOk);
    });
    FormatEditorContext context = Context();
    QCOMPARE(RunFormatFirstDialog(nullptr, context, working, true, true), 1);
    QCOMPARE(SlotText(working.FormatName), std::u16string_view(u"Vancouver"));
    QVERIFY(ShownMessages(boxes, {kMsgNameTheFormat}));
  }

  // QibTextMain: an own template becomes Command and row 6; an empty one gives
  // message 250; a built-in type writes its row.
  void textMainPage() {
    ScriptedMessageBox boxes;
    CitationFormat working;
    WhenDialogShows(QStringLiteral("QibTextSheet"), [](QDialog* d) {
      OnPage<QComboBox>(d, QStringLiteral("QibTextMain"), kIdCiteTypes)->setCurrentIndex(kOwnCiteType);
      OnPage<QLineEdit>(d, QStringLiteral("QibTextMain"), kIdOwnTemplate)->setText(QString());
      Click(d, kCtlOk);
      QVERIFY(d->isVisible());  // message 250, the sheet stays
      OnPage<QLineEdit>(d, QStringLiteral("QibTextMain"), kIdOwnTemplate)->setText(QStringLiteral("(A Y)"));
      Click(d, kCtlOk);
    });
    FormatEditorContext context = Context();
    QCOMPARE(EditTextCitationFormat(nullptr, context, working), 0);
    QCOMPARE(SlotText(working.Text.Command), std::u16string_view(u"(A Y)"));
    QCOMPARE(formats_->CiteTypeTable[kOwnCiteType].Opening, std::u16string(u"("));
    QCOMPARE(formats_->CiteTypeTable[kOwnCiteType].Template, std::u16string(u"A Y"));
    QCOMPARE(formats_->CiteTypeTable[kOwnCiteType].Closing, std::u16string(u")"));
    QVERIFY(ShownMessages(boxes, {kMsgNoFormatText}));

    WhenDialogShows(QStringLiteral("QibTextSheet"), [](QDialog* d) {
      OnPage<QComboBox>(d, QStringLiteral("QibTextMain"), kIdCiteTypes)->setCurrentIndex(2);
      OnPage<QSpinBox>(d, QStringLiteral("QibTextMain"), kIdAuthorNumber)->setValue(3);
      OnPage<QSpinBox>(d, QStringLiteral("QibTextMain"), kIdLeadingAuthor)->setValue(5);
      Click(d, kCtlOk);
    });
    QCOMPARE(EditTextCitationFormat(nullptr, context, working), 0);
    const CiteTypeRow& row = GetBuiltInCiteType(2);
    QCOMPARE(SlotText(working.Text.Command), std::u16string_view(row.Opening + row.Template + row.Closing));
    QCOMPARE(working.Text.LeadingAuthor, int16_t{3});
  }

  // QibFormatNumber: 32000 is not taken with the records; 352 sets bits 1 and 2.
  void numberForm() {
    OutputFormat part;
    part.NumberType = 1;
    part.StartNumber = 5;
    db_.list.recordTotal += 1000;  // as if the database held a thousand more
    WhenDialogShows(QStringLiteral("QibFormatNumber"), [](QDialog* d) {
      Control<QSpinBox>(d, kIdFirstNumber)->setValue(32000);
      Control<QCheckBox>(d, kIdNumberRanges)->click();
      Control<QCheckBox>(d, kIdNumberArranged)->click();  // held while ranges are on
      QVERIFY(Control<QCheckBox>(d, kIdNumberArranged)->isChecked());
      Click(d, kCtlOk);
    });
    FormatEditorContext context = Context();
    QCOMPARE(EditNumberFormat(nullptr, context, part, true), 1);
    db_.list.recordTotal -= 1000;
    QCOMPARE(part.StartNumber, int16_t{5});
    QCOMPARE(part.CiteOption & (kCiteArranged | kCiteRanges), kCiteArranged | kCiteRanges);
  }

  // QibCitationMethod: absent while sorted; 347 with its template; a chosen radio
  // clicked again clears the choice (method 0 on OK).
  void citationMethod() {
    FormatEditorContext context = Context();
    CitationFormat working;
    working.SortRequired = 1;
    QCOMPARE(ChooseCitationMethod(nullptr, context, working), 0);
    working.SortRequired = 0;
    WhenDialogShows(QStringLiteral("QibCitationMethod"), [](QDialog* d) {
      Control<QRadioButton>(d, kIdMethodDuplicated)->click();
      Control<QLineEdit>(d, kIdTemplate)->setText(QStringLiteral("see #"));
      Click(d, kCtlOk);
    });
    QCOMPARE(ChooseCitationMethod(nullptr, context, working), 1);
    QCOMPARE(working.CitationMethod, int16_t{kMethodDuplicated});
    QCOMPARE(SlotText(working.DupRecordTemplate), std::u16string_view(u"see #"));
    WhenDialogShows(QStringLiteral("QibCitationMethod"), [](QDialog* d) {
      auto* radio = Control<QRadioButton>(d, kIdMethodDuplicated);
      radio->click();  // chosen again: cleared
      QVERIFY(!radio->isChecked());
      Click(d, kCtlOk);
    });
    QCOMPARE(ChooseCitationMethod(nullptr, context, working), 1);
    QCOMPARE(working.CitationMethod, int16_t{kMethodNormal});
  }

  // The list sheet: an exception slot without a group is cleared with message
  // 249 when another slot is chosen; the main template taken becomes Command and
  // the first recent template; the preview reads record 1's entry.
  void listSheetMainAndExceptions() {
    ScriptedMessageBox boxes;
    OutputFormat format = UnnumberedList(u"T");
    std::u16string title = u"References";
    QString preview;
    QString caption;
    WhenDialogShows(QStringLiteral("QibListFormatSheet"), [&](QDialog* d) {
      auto* templ = OnPage<QLineEdit>(d, QStringLiteral("QibFormatMain2"), kIdTemplate);
      templ->setText(QStringLiteral("A: T. S,Y\\n"));
      Click(d, kIdTakeTemplate);
      preview = OnPage<QTextEdit>(d, QStringLiteral("QibFormatMain2"), kIdPreview)->toPlainText();
      caption = OnPage<QLabel>(d, QStringLiteral("QibFormatMain2"), kIdPreviewCaption)->text();
      auto* slot = OnPage<QComboBox>(d, QStringLiteral("QibFormatException"), kIdExceptionSlot);
      slot->setCurrentIndex(3);
      OnPage<QLineEdit>(d, QStringLiteral("QibFormatException"), kIdTemplate)->setText(QStringLiteral("A T"));
      slot->setCurrentIndex(4);  // slot 4 has no group: cleared with message 249
      slot->setCurrentIndex(1);
      OnPage<QLineEdit>(d, QStringLiteral("QibFormatException"), kIdTemplate)->setText(QStringLiteral("T."));
      OnPage<QCheckBox>(d, QStringLiteral("QibFormatException"), 379)->setChecked(true);  // Review
      Click(d, kCtlOk);
    });
    FormatEditorContext context = Context();
    QCOMPARE(EditListFormat(nullptr, context, format, title, false, kListSheetEditor), 1);
    QCOMPARE(preview.trimmed(), QStringLiteral("Smith JD, Brown FHC: Cell growth. J Biol Chem 12(3): 45-67,1999"));
    QCOMPARE(caption, QString::fromUtf16(u"標準書式"));
    QCOMPARE(SlotText(format.Command), std::u16string_view(u"A: T. S,Y\\n"));
    QCOMPARE(formats_->RecentFormatList[0], std::u16string(u"A: T. S,Y\\n"));
    QCOMPARE(format.ExceptionItem[4], int16_t{0});
    QCOMPARE(SlotText(format.ExceptionCommand[4]), std::u16string_view(u""));
    QCOMPARE(format.ExceptionItem[2], int16_t{kGroupReview});
    QVERIFY(ShownMessages(boxes, {kMsgNoExceptionGroup}));

    // Record 2 (a Review) is written by slot 2.
    QTextEdit view;
    QLabel label;
    QCOMPARE(PreviewCitation(context, format, 2, &view, &label), 2);
    QCOMPARE(label.text(), QString::fromUtf16(u"例外書式2"));
    SetSlotText(format.Command, u"<I>T");
    SetSlotText(format.ExceptionCommand[2], u"{");
    QCOMPARE(PreviewCitation(context, format, 9, &view, &label), -1);
    QCOMPARE(label.text(), QString::fromUtf16(u"表示不能"));
  }

  // A main template taken with 更新 is previewed at once on both pages: the
  // exception page's 標準書式 preview shows the new form, as the main page's does.
  void exceptionPagePreviewFollowsTheMainTemplate() {
    ScriptedMessageBox boxes;
    OutputFormat format = UnnumberedList(u"T");
    std::u16string title = u"References";
    QString before, mainPreview, slotPreview, slotCaption;
    bool shot = false;
    WhenDialogShows(QStringLiteral("QibListFormatSheet"), [&](QDialog* d) {
      before = OnPage<QTextEdit>(d, QStringLiteral("QibFormatException"), kIdPreview)->toPlainText();
      auto* templ = OnPage<QLineEdit>(d, QStringLiteral("QibFormatMain2"), kIdTemplate);
      templ->setText(QStringLiteral("<B>A</B>: <I>T</I> S,Y\\n"));
      Click(d, kIdTakeTemplate);
      mainPreview = OnPage<QTextEdit>(d, QStringLiteral("QibFormatMain2"), kIdPreview)->toPlainText();
      slotPreview = OnPage<QTextEdit>(d, QStringLiteral("QibFormatException"), kIdPreview)->toPlainText();
      slotCaption = OnPage<QLabel>(d, QStringLiteral("QibFormatException"), kIdPreviewCaption)->text();
      shot = qib::testing::SaveScreenshot(d, QStringLiteral("QibFormatException_fresh_preview.png"));
      Click(d, kCtlOk);
    });
    FormatEditorContext context = Context();
    QCOMPARE(EditListFormat(nullptr, context, format, title, false, kListSheetEditor), 1);
    QCOMPARE(before.trimmed(), QStringLiteral("Cell growth."));
    QCOMPARE(mainPreview.trimmed(), QStringLiteral("Smith JD, Brown FHC: Cell growth. J Biol Chem 12(3): 45-67,1999"));
    QCOMPARE(slotPreview, mainPreview);
    QCOMPARE(slotCaption, QString::fromUtf16(u"標準書式"));
    QVERIFY(shot);
    QVERIFY(boxes.calls().empty());
  }

  // 大文字設定 on the option page changes the capital boxes of the author and
  // source pages at once, both ways, and the previews once the page is left.
  void capitalBoxesFollowTheUppercaseSettings() {
    OutputFormat format = UnnumberedList(u"A: T\\n");
    format.ToUpper = 0;
    QString preview;
    std::u16string title;
    struct Seen {
      bool authors = false, source = false;
    } on, off;
    auto setUpper = [](bool authors, bool source) {
      WhenDialogShows(QStringLiteral("SetToUpper"), [authors, source](QDialog* u) {
        Control<QCheckBox>(u, kIdUpperAuthors)->setChecked(authors);
        Control<QCheckBox>(u, kIdUpperSource)->setChecked(source);
        Click(u, kCtlOk);
      });
    };
    auto look = [](QDialog* d, Seen& seen) {
      seen.authors = OnPage<QCheckBox>(d, QStringLiteral("QibFormatAuthor"), kIdCapitals)->isChecked();
      seen.source = OnPage<QCheckBox>(d, QStringLiteral("QibFormatSource"), kIdCapitals)->isChecked();
    };
    WhenDialogShows(QStringLiteral("QibListFormatSheet"), [&](QDialog* d) {
      // Both pages are seen first, so their boxes were made with the old bits.
      Seen first;
      look(d, first);
      QVERIFY(!first.authors && !first.source);
      OnPage<QPushButton>(d, QStringLiteral("QibFormatOption"), kIdToUpperButton);
      setUpper(true, true);
      Click(d, kIdToUpperButton);
      look(d, on);
      preview = OnPage<QTextEdit>(d, QStringLiteral("QibFormatMain"), kIdPreview)->toPlainText();
      OnPage<QPushButton>(d, QStringLiteral("QibFormatOption"), kIdToUpperButton);
      setUpper(false, false);
      Click(d, kIdToUpperButton);
      look(d, off);
      // Ticked on the author page again, kept by OK.
      OnPage<QCheckBox>(d, QStringLiteral("QibFormatAuthor"), kIdCapitals)->click();
      Click(d, kCtlOk);
    });
    FormatEditorContext context = Context();
    QCOMPARE(EditListFormat(nullptr, context, format, title, false, kListSheetExport), 1);
    QVERIFY(on.authors && on.source);
    QCOMPARE(preview.trimmed(), QStringLiteral("SMITH JD, BROWN FHC: Cell growth."));
    QVERIFY(!off.authors && !off.source);
    QCOMPARE(format.ToUpper, int16_t{0x2});
  }

  // Print form: 421 beeps and 422 stays; wrap values survive Cancel and an OK
  // that never visits the option page; both page flags: ReformPage cleared.
  void listSheetPrintFormAndKeptValues() {
    OutputFormat format;
    SetSlotText(format.Command, u"T");
    format.CharPerLine = 90;
    format.HeadSpace = 2;
    format.PageFlags = kReformPage | kStartPageOnly;
    std::u16string title;
    beeps_ = 0;
    WhenDialogShows(QStringLiteral("QibListFormatSheet"), [this](QDialog* d) {
      OnPage<QRadioButton>(d, QStringLiteral("QibFormatOption"), kIdWrap)->click();
      QCOMPARE(beeps_, 1);
      QVERIFY(OnPage<QRadioButton>(d, QStringLiteral("QibFormatOption"), kIdNoWrap)->isChecked());
      QVERIFY(!OnPage<QCheckBox>(d, QStringLiteral("QibFormatSource"), kIdReformPage)->isChecked());
      Click(d, kCtlOk);
    });
    FormatEditorContext context = Context();
    QCOMPARE(EditListFormat(nullptr, context, format, title, false, kListSheetPrint), 1);
    QCOMPARE(format.CharPerLine, int16_t{90});
    QCOMPARE(format.PageFlags, int16_t{kStartPageOnly});

    const OutputFormat before = format;
    WhenDialogShows(QStringLiteral("QibListFormatSheet"), [](QDialog* d) { Click(d, kCtlCancel); });
    QCOMPARE(EditListFormat(nullptr, context, format, title, false, kListSheetExport), 0);
    QVERIFY(format == before);
    WhenDialogShows(QStringLiteral("QibListFormatSheet"), [](QDialog* d) { Click(d, kCtlOk); });
    QCOMPARE(EditListFormat(nullptr, context, format, title, false, kListSheetExport), 1);
    QCOMPARE(format.CharPerLine, int16_t{90});
    QCOMPARE(format.HeadSpace, int16_t{2});
    QVERIFY(formats_->CurrentFormat.List == format);  // export and printing also set the current list part
  }

  // The numbered view deletes slot 3 after Yes; the grouped view refuses the
  // main template's group with message 258.
  void exceptionViews() {
    ScriptedMessageBox boxes;
    OutputFormat format;
    for (int i = 1; i <= kExceptionCount; ++i) {
      format.ExceptionItem[i] = kGroupBook;
      SetSlotText(format.ExceptionCommand[i], std::u16string(static_cast<std::size_t>(i), u'T'));
    }
    boxes.Answer(kIdYes);
    WhenDialogShows(QStringLiteral("QibViewNumberedException"), [](QDialog* d) {
      auto* view = d->findChild<QTreeWidget*>();
      QCOMPARE(view->topLevelItemCount(), 10);
      QCOMPARE(view->topLevelItem(0)->text(0), QStringLiteral(" 1:"));
      view->clearSelection();
      view->topLevelItem(2)->setSelected(true);
      Click(d, kIdViewDelete);
      Click(d, kCtlCancel);
    });
    FormatEditorContext context = Context();
    QCOMPARE(ShowExceptionFormatView(nullptr, context, format, kNumberedView), 0);
    QCOMPARE(SlotText(format.ExceptionCommand[3]), std::u16string_view(u"TTTT"));
    QCOMPARE(SlotText(format.ExceptionCommand[10]), std::u16string_view(u""));

    WhenDialogShows(QStringLiteral("QibViewGroupedException"), [](QDialog* d) {
      auto* view = d->findChild<QTreeWidget*>();
      QCOMPARE(view->topLevelItem(0)->text(1), QString::fromUtf16(u"標準書式"));  // Journal
      QCOMPARE(view->topLevelItem(3)->text(1), QString::fromUtf16(u"例外書式1"));  // Book
      view->setCurrentItem(view->topLevelItem(0));
      Click(d, kCtlOk);
    });
    QCOMPARE(ShowExceptionFormatView(nullptr, context, format, kGroupedView), 0);
    QVERIFY(ShownMessages(boxes, {kMsgDeleteExceptionFormat, kMsgStandardFormatInUse}));
  }

  // Pictures of the main editor, the in-text sheet, the list sheet previewing
  // record 2 and the grouped view, for a look.
  void screenshots() {
    QDir().mkpath(QStringLiteral("screenshots"));
    auto shoot = [](const QString& name) {
      return [name](QDialog* d) {
        d->grab().save(QStringLiteral("screenshots/%1.png").arg(name));
        Click(d, kCtlCancel);
      };
    };
    FormatEditorContext context = Context();
    CitationFormat working = formats_->CurrentFormat;
    WhenDialogShows(QStringLiteral("QibFormatFirst"), shoot(QStringLiteral("QibFormatFirst")));
    RunFormatFirstDialog(nullptr, context, working, false, false);
    WhenDialogShows(QStringLiteral("QibTextSheet"), shoot(QStringLiteral("QibTextSheet")));
    EditTextCitationFormat(nullptr, context, working);
    OutputFormat list = formats_->CurrentFormat.List;
    SetSlotText(list.Command, u"A: T. S,Y\\n");
    list.ExceptionItem[2] = kGroupReview;
    SetSlotText(list.ExceptionCommand[2], u"<I>T</I>. A");
    std::u16string title = u"REFERENCES";
    context.currentPosition = 2;
    WhenDialogShows(QStringLiteral("QibListFormatSheet"), shoot(QStringLiteral("QibListFormatSheet")));
    EditListFormat(nullptr, context, list, title, false, kListSheetExport);
    WhenDialogShows(QStringLiteral("QibViewGroupedException"), shoot(QStringLiteral("QibViewGroupedException")));
    ShowExceptionFormatView(nullptr, context, list, kGroupedView);
    QVERIFY(QFile::exists(QStringLiteral("screenshots/QibListFormatSheet.png")));
  }
};

QTEST_MAIN(FormatEditorTest)
#include "qttest_formateditor.moc"
