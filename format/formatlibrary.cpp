// The format library: opening (and creating) Qib.fmt, listing its live formats,
// storing, swapping and deleting formats. The block layout is laid out in
// format/formatlibrary.h and format/citationformat.h.
#include "format/formatlibrary.h"

#include <array>

#include "format/citationconst.h"
#include "core/messages.h"
#include "platform/file.h"

namespace qib {

namespace {

using FormatImage = std::array<uint8_t, kCitationFormatBytes>;

// The link word is always written as 0, so no link value reaches the file.
void EncodeImage(const CitationFormat& format, FormatImage& image) {
  CitationFormat live = format;
  live.LinkWord = 0;
  EncodeCitationFormat(live, image.data());
}

int Fail(WindowHandle owner, BlockFile& file, int message) {
  file.Close();
  ShowMessage(owner, message, kMsgKindOk, 0);
  return -1;
}

int CreateFormatFile(FormatState& state, BlockFile& file) {
  // The header takes its block size from the encoded format size, and OpenFormatFile later rejects
  // any other block size.
  file.header = NewBlockFileHeader(static_cast<uint16_t>(kCitationFormatBytes), kFormatFileMaxBlocks);
  if (CreateBlockFile(file, 0) < 0) return -1;
  CitationFormat first;
  InitCitationFormat(state, &first, 0);
  SetSlotText(first.FormatName, kStandardLibraryFormatName);
  SetSlotText(first.FormatComment, u"");
  FormatImage image;
  EncodeImage(first, image);
  // A new library gets one standard format, so there is always a live format to list and delete is
  // never left with none.
  int block = WriteNewBlock(file, image, 0);
  int flushed = FlushBlockFile(file);
  file.Close();
  // The file is closed here and reopened by OpenFormatFile; either the write or the flush failing
  // counts as failure.
  return block < 0 || flushed < 0 ? -1 : 0;
}

bool ValidPosition(const FormatLibrary& library, int position) {
  return position >= 0 && position < static_cast<int>(library.blocks.size());
}

}  // namespace

int OpenFormatFile(WindowHandle owner, FormatState& state, FormatLibrary& library, std::u16string_view path) {
  // Any previous library is closed and forgotten first, so a failed open leaves an empty library
  // with capacity 0.
  library.file.Close();
  library.blocks.clear();
  library.capacity = 0;
  BlockFile& file = library.file;
  if (SetBlockFilePath(file, path) < 0) return Fail(owner, file, kMsgCannotOpenFormatFile);
  if (!PathExists(path)) {
    if (CreateFormatFile(state, file) < 0) {
      // A file that could not be fully created is removed so that the next open tries again rather
      // than finding a broken library.
      RemoveFile(path);
      return Fail(owner, file, kMsgCreateFailed);
    }
  }
  FileInfo info;
  if (GetFileInfo(path, info) != kFileOk || !info.is_regular) return Fail(owner, file, kMsgCannotOpenFormatFile);
  if (OpenBlockFile(file, kBlockModeReadWrite) < 0) {
    // A header too damaged to address blocks: the file is no format library.
    if (info.size >= static_cast<int64_t>(kBlockHeaderSize)) return Fail(owner, file, kMsgFormatFileMismatch);
    return Fail(owner, file, kMsgCannotOpenFormatFile);
  }
  int check = CheckBlockFileHeader(file, 1, 0);
  if (check < 0) return Fail(owner, file, kMsgFormatFileMismatch);
  // A check result of 1, or a block size other than the encoded format size, is reported as a file
  // that is too old.
  if (check == 1 || file.header.blockSize != kCitationFormatBytes)
    return Fail(owner, file, kMsgFormatFileTooOld);
  FormatImage image;
  for (int n = 1; n <= file.header.blocksInUse; ++n) {
    if (ReadBlock(file, n, image) < 0) {
      library.blocks.clear();
      return Fail(owner, file, kMsgFormatFileReadFailed);
    }
    // A block counts as live only when its first 16-bit value is 0; blocks lists the live block
    // numbers in file order, and positions index this list.
    if (LoadInt16(image.data()) == 0) library.blocks.push_back(n);
  }
  // Room is left for kFormatListReserve new formats, but never past kFormatFileMaxBlocks.
  library.capacity = std::min(static_cast<int>(library.blocks.size()) + kFormatListReserve, kFormatFileMaxBlocks);
  return static_cast<int>(library.blocks.size());
}

int ReadFormatRecord(WindowHandle owner, FormatLibrary& library, int position, CitationFormat& format) {
  FormatImage image;
  if (!ValidPosition(library, position) || ReadBlock(library.file, library.blocks[position], image) < 0) {
    ShowMessage(owner, kMsgFormatFileReadFailed, kMsgKindOk, 0);
    return -1;
  }
  CitationFormat read;
  DecodeCitationFormat(image.data(), image.size(), read);
  // The link word read from the file is discarded, as it is on writing.
  read.LinkWord = 0;
  format = read;
  return 0;
}

std::u16string FormatNameAt(FormatLibrary& library, int position) {
  FormatImage image;
  // A bad position or read error gives an empty name with no message.
  if (!ValidPosition(library, position) || ReadBlock(library.file, library.blocks[position], image) < 0) return {};
  CitationFormat read;
  DecodeCitationFormat(image.data(), image.size(), read);
  return std::u16string(SlotText(read.FormatName));
}

int StoreFormatRecord(WindowHandle owner, FormatLibrary& library, const CitationFormat& format, int position) {
  if (!library.file.IsOpen()) return -1;
  // The header's block limit is reset to kFormatFileMaxBlocks before each store.
  library.file.header.maxBlocks = kFormatFileMaxBlocks;
  FormatImage image;
  EncodeImage(format, image);
  // A position equal to the live count means a new format; it is appended after confirmation and
  // must fit within capacity.
  if (position == static_cast<int>(library.blocks.size())) {
    if (position >= library.capacity) {
      ShowMessage(owner, kMsgNoMoreFormats, kMsgKindOk, 0);
      return -1;
    }
    if (ShowMessage(owner, kMsgStoreNewFormat, kMsgKindOkCancel, 0) != kIdOk) return kFormatStoreCancelled;
    int block = WriteNewBlock(library.file, image, 1);
    if (block < 0 || FlushBlockFile(library.file) < 0) {
      ShowMessage(owner, kMsgFormatFileWriteFailed, kMsgKindOk, 0);
      return -1;
    }
    // The new block is listed only after the write and flush succeed.
    library.blocks.push_back(block);
    return 0;
  }
  if (!ValidPosition(library, position)) return -1;
  if (WriteBlock(library.file, library.blocks[position], image) < 0 || FlushBlockFile(library.file) < 0) {
    ShowMessage(owner, kMsgFormatFileWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  return 0;
}

int SwapFormatRecords(WindowHandle owner, FormatLibrary& library, int a, int b) {
  if (!ValidPosition(library, a) || !ValidPosition(library, b)) return -1;
  if (a == b) return 0;
  FormatImage first, second;
  // Both images are read before either is written, so each block ends up with the other's
  // contents.
  if (ReadBlock(library.file, library.blocks[a], first) < 0 || ReadBlock(library.file, library.blocks[b], second) < 0) {
    ShowMessage(owner, kMsgFormatFileReadFailed, kMsgKindOk, 0);
    return -1;
  }
  if (WriteBlock(library.file, library.blocks[a], second) < 0 || WriteBlock(library.file, library.blocks[b], first) < 0 ||
      FlushBlockFile(library.file) < 0) {
    ShowMessage(owner, kMsgFormatFileWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  return 0;
}

int DeleteFormatRecord(WindowHandle owner, FormatLibrary& library, int position) {
  if (!ValidPosition(library, position)) return -1;
  // The last live format cannot be deleted.
  if (library.blocks.size() <= 1) {
    ShowMessage(owner, kMsgCannotDeleteAllFormats, kMsgKindOk, 0);
    return -1;
  }
  if (ShowMessage(owner, kMsgDeleteFormat, kMsgKindOkCancel, 0) != kIdOk) return kFormatStoreCancelled;
  if (FreeBlock(library.file, library.blocks[position]) < 0 || FlushBlockFile(library.file) < 0) {
    ShowMessage(owner, kMsgFormatFileWriteFailed, kMsgKindOk, 0);
    return -1;
  }
  // The block is removed from the list only after the free and flush succeed; later positions
  // shift down by one.
  library.blocks.erase(library.blocks.begin() + position);
  return 0;
}

}  // namespace qib
