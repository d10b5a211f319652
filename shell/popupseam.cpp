// The record window's factory: none yet, so the record frame stays closed.
#include "shell/popupseam.h"

namespace qib {

RecordWindowFactory DefaultRecordWindowFactory() { return {}; }

}  // namespace qib
