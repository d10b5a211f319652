// A number box whose arrows step within one range while any number of a wider
// range can be typed: the dialogs that take a typed value only when it passes
// their own check on OK (margins, first numbers).
#pragma once
#include <QSpinBox>
#include <algorithm>

namespace qib {

class StepRangeSpinBox : public QSpinBox {
 public:
  StepRangeSpinBox(QWidget* parent, int typedMin, int typedMax, int stepMin, int stepMax)
      : QSpinBox(parent), stepMin_(stepMin), stepMax_(stepMax) {
    setRange(typedMin, typedMax);
  }
  void stepBy(int steps) override { setValue(std::clamp(value() + steps, stepMin_, stepMax_)); }

 private:
  int stepMin_;
  int stepMax_;
};

}  // namespace qib
