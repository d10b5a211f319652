// The beep hook over QApplication::beep: the desktop's default alert sound.
#include "platform/qt/beep_qt.h"

#include <QApplication>

#include "platform/beep.h"

namespace qib {
namespace {

class QtBeep : public BeepHook {
 public:
  void Beep() override {
    if (QApplication::instance() != nullptr) QApplication::beep();
  }
};

}  // namespace

void InstallQtBeepHook() {
  static QtBeep beep;
  SetBeepHook(&beep);
}

}  // namespace qib
