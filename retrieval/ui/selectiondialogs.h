// The selection dialogs: QibSelect (the source and operation of a compound
// select), QibSetSelectBuffer (the current selection record and their number),
// QibCombineSelect (sources, result and operation) and QibSelRestore (the
// reselect option). Each returns the engine's answer of retrieval/selection.h.
#pragma once
#include <QWidget>
#include <functional>

#include "core/ui/dialogids.h"
#include "retrieval/selection.h"
#include "retrieval/ui/retrievaldialogids.h"

namespace qib {

using HelpFunction = std::function<void(int topic)>;

// QibSelect: false when cancelled; the radios' choice goes into the session.
bool RunSelectDialog(QWidget* owner, const RecordList& list, SelectionSession& session, const HelpFunction& help);
// QibSetSelectBuffer: false when cancelled. A double-click in the list is OK.
bool RunSetSelectBufferDialog(QWidget* owner, const RecordList& list, SelectBufferChoice& choice,
                              const HelpFunction& help);
// QibCombineSelect: false when cancelled.
bool RunCombineSelectDialog(QWidget* owner, const RecordList& list, CombineChoice& choice, const HelpFunction& help);
// QibSelRestore: false when cancelled; `on` starts as the header's flag and
// comes back as chosen, `loadNow` is the check box (starts cleared).
bool RunSelRestoreDialog(QWidget* owner, bool& on, bool& loadNow, const HelpFunction& help);

}  // namespace qib
