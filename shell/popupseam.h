// Where the record window joins the shell: the factory that makes it inside the
// record frame QibPopup. The shell asks for it once at start-up; while it is
// empty, commands 83 and 87, Enter and the double-click on a row stay disabled.
#pragma once
#include "shell/shellstate.h"

namespace qib {

// The record window's factory of this program (empty: no record window yet).
RecordWindowFactory DefaultRecordWindowFactory();

}  // namespace qib
