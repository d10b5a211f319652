// The one conversion of record and message text (UTF-16) into Qt's strings, used
// wherever text crosses into a widget.
#pragma once
#include <QString>
#include <string_view>

namespace qib {

inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace qib
