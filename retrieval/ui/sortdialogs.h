// The sort dialogs: QibSetSort (three keys with their reverse boxes, case,
// auto-save, range, examples), QibGetSortSample (three examples) and
// CheckSortWarning (before sorting a long list). They fill the hooks of
// retrieval/sortcommands.h.
#pragma once
#include <QWidget>
#include <functional>

#include "core/ui/dialogids.h"
#include "retrieval/sortcommands.h"
#include "retrieval/ui/retrievaldialogids.h"

namespace qib {

// QibSetSort on `sort`; in header mode the range and auto-save controls are
// disabled (the range combo empty). False when cancelled.
bool RunSetSortDialog(QWidget* owner, SortState& sort, bool headerMode, bool& autoSave, int& rangeChoice,
                      const std::function<void(int)>& help);
// QibGetSortSample: the example chosen (1..3) put into `sort`; 0 when cancelled.
int RunSortSampleDialog(QWidget* owner, SortState& sort);
// CheckSortWarning: 1 for "実行(&E)" (`suppress` the check box), -1 for Cancel.
int RunSortWarningDialog(QWidget* owner, bool& suppress);

}  // namespace qib
