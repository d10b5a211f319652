// QibSortLink, the stored-order dialog of the list: load the stored order, store
// the list's order (with or without auto-load at open), or clear it. It feeds
// the engine's ShowSortLinkDialog (storage/storedorder.h) through its callback.
#pragma once
#include <array>
#include <string_view>

#include "storage/storedorder.h"
#include "core/ui/dialogids.h"

class QRadioButton;

namespace qib {

inline constexpr char16_t kSortLinkTitle[] = u"整列情報の読み込み、保存と初期化をおこないます";

class QibSortLinkDialog : public QibDialogBase {
  Q_OBJECT

 public:
  // status: the status line; preset: the radio chosen at start (kSortLink*);
  // loadAndClearEnabled: an order is stored, so load and clear are offered.
  QibSortLinkDialog(QWidget* parent, std::u16string_view status, int preset, bool loadAndClearEnabled);
  // The chosen radio (kSortLinkLoad .. kSortLinkClear).
  int Choice() const;

 private:
  std::array<QRadioButton*, 4> radios_{};
};

// The engine's callback over QibSortLink: the choice, or -1 for Cancel.
SortLinkDialog MakeSortLinkDialog(WindowHandle owner);

}  // namespace qib
