// Sizes, limits, signatures and result codes of the block-file storage engine
// (block files, record image, key index), kept in one place.
#pragma once
#include <cstdint>

namespace qib {

// ---- Result codes of the storage layer ----
constexpr int kStorageFailed = -1;     // other failure (also: absent or already present in the index)
constexpr int kStorageFreeNode = -2;   // index: a block read as a node is on the free list, or a walk
                                       // met a node twice (damage); create: cannot create
constexpr int kIndexFull = -3;         // index: the file is at its maximum blocks and a new node is needed
constexpr int kStorageSeekError = -4;  // seek failed (position out of range)
constexpr int kStorageReadError = -5;  // read failed or short
constexpr int kStorageWriteError = -6; // write failed or short
constexpr int kIndexEmptyKey = -16;    // index: insert of an empty key

// ---- Block file header ----
constexpr int kBlockHeaderSize = 156;         // bytes of the header in block 0
constexpr int kBlockLinkEnd = -1;             // free-list link of the last free block
inline constexpr char16_t kBlockFileSignature[] = u"QibDataFile";  // at byte 132
inline constexpr char16_t kBlockFileVersion[] = u"3.82";           // at byte 122, never read
constexpr int kMaxBlockNumber = 32766;        // highest block number a 16-bit link can hold
constexpr int kMaxBlockSize = 32768;          // largest block any file of this system uses
constexpr int kMainMaxBlocks = 30000;         // maximum blocks of a main (qib) file
constexpr int kOverflowMaxBlocks = 32766;     // maximum blocks of an overflow (ovf) file
constexpr int kIndexMaxBlocks = 32766;        // maximum blocks of an index (idx, dix) file
constexpr int kMainBlockSizeMin = 1024;       // smallest main block size this version reads
constexpr int kMainBlockSizeMax = 4096;       // largest main block size
constexpr int kMainBlockSizeSmall = 2048;     // main block size of a new small-record database
constexpr int kMainBlockSizeLarge = 4096;     // main block size of a new large-record database

// Header offsets (bytes from the start of block 0).
constexpr int kHdrFreeHead = 0;       // int16 free-list head, -1 empty
constexpr int kHdrFlags = 2;          // uint8 main-file flags
constexpr int kHdrReserved = 3;       // uint8 reserved
constexpr int kHdrOrderHead = 4;      // int16 stored-order head
constexpr int kHdrFreeCount = 6;      // int16 blocks on the free list
constexpr int kHdrBlocksInUse = 8;    // int16 highest block handed out
constexpr int kHdrMaxBlocks = 10;     // int16 maximum blocks
constexpr int kHdrBlockSize = 12;     // uint16 bytes per block
constexpr int kHdrHeaderSize = 14;    // uint16 header size (156)
constexpr int kHdrSortKeys = 16;      // 3 x int16 sort-key rows
constexpr int kHdrSortOptions = 22;   // int16 sort options
constexpr int kHdrIndexFlags = 24;    // uint16 index flags
constexpr int kHdrDuplicates = 26;    // int16 duplicate keys allowed
constexpr int kHdrKeyLength = 28;     // int16 key length incl. terminator
constexpr int kHdrRoot = 30;          // int16 B-tree root, 0 empty
constexpr int kHdrDate = 32;          // 9 units creation date YY/MM/DD
constexpr int kHdrComment = 50;       // 36 units comment
constexpr int kHdrVersion = 122;      // 5 units "3.82"
constexpr int kHdrSignature = 132;    // 12 units "QibDataFile"

constexpr int kHdrDateUnits = 9;       // room of the creation date
constexpr int kHdrCommentUnits = 36;   // room of the comment (35 characters)
constexpr int kHdrVersionUnits = 5;    // room of the version text
constexpr int kHdrSignatureUnits = 12; // room of the signature

// Main-file header flags (byte 2).
constexpr uint8_t kMainFlagLoadOrder = 0x01;   // load the stored record order on open
constexpr uint8_t kMainFlagStampDate = 0x02;   // stamp today's date on every rewrite
constexpr uint8_t kMainFlagReselect = 0x04;    // reselect the records saved at the last close

// Sort options (header offset 22).
constexpr int kSortReverseKey1 = 0x01;    // reverse sort key 1
constexpr int kSortReverseKey2 = 0x02;    // reverse sort key 2
constexpr int kSortReverseKey3 = 0x04;    // reverse sort key 3
constexpr int kSortCaseSensitive = 0x08;  // compare case-sensitively

// Index flags (header offset 24, main and index files).
constexpr uint16_t kIndexAuthors = 0x0002;    // author keys
constexpr uint16_t kIndexVerify = 0x0008;     // duplicate-check keys
constexpr uint16_t kIndexKeywords = 0x0020;   // keyword keys
constexpr uint16_t kIndexUidFirst = 0x1000;   // duplicate-check key from the UID first

// ---- Key index ----
constexpr int kKeyLengthShort = 20;       // key length incl. terminator, small keys
constexpr int kKeyLengthLong = 26;        // key length incl. terminator, long keys
constexpr int kKeyLengthMax = 26;         // largest key length a node slot can hold
constexpr int kIndexOrder = 8;            // B-tree order n: nodes hold n..2n entries
constexpr int kIndexNodeEntries = 16;     // entries per node (2n)
constexpr int kIndexMaxDepth = 20;        // deepest tree the walk can follow
constexpr int kNodeCacheSlots = 32;       // slots of the shared node cache
constexpr int kIndexKindDatabase = 16;    // IndexFile kind of a database index
constexpr int kIndexKindDictionary = 1;   // IndexFile kind of the dictionary index
constexpr int kMaxKeysPerRecordFew = 20;  // keys per record with several key kinds
constexpr int kMaxKeysPerRecordMany = 40; // keys per record with authors or keywords alone

// Index block size for a key length: 16 entries of (value, child, key) and 6 bytes.
constexpr int IndexBlockSize(int keyLength) { return keyLength * 32 + 70; }

// ---- Record image and record buffer ----
constexpr int kImageWords = 16384;        // words of a record image
constexpr int kImageBytes = 32768;        // bytes of a record image
constexpr int kImageTextLimitByte = 32766;// text may use the image up to this byte
constexpr int kScratchBytes = 4096;       // overflow-block scratch of a record buffer
constexpr int kMaxOverflowBlocks = 30;    // overflow block numbers a record buffer holds
constexpr int kRecordBufferBytes = 37112; // bytes of a record buffer as sent between instances

}  // namespace qib
