// The record window's factory: QibRecord (shell/recordseam.h).
#include "shell/popupseam.h"

#include "shell/recordseam.h"

namespace qib {

RecordWindowFactory DefaultRecordWindowFactory() { return MakeRecordWindowFactory(); }

}  // namespace qib
