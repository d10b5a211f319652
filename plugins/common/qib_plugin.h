/* The plug-in contract shared by the program and every plug-in library: the record
 * that carries a record's fields across the boundary, the entry-point symbol names
 * of each family and their signatures. Plug-ins are shared objects in the family
 * folders beside the program (Import, Export, Download, Utility, Plugin), loaded
 * with RTLD_LOCAL; they export only the entry points below.
 *
 * PluginRecord, natural x86-64 layout (checked below):
 *   offset   0  int32  count: fields set (the host hands it over as 0)
 *   offset   4  int32  capacity[13]: room of fields 0..12 in characters
 *   offset  56  int32  length[13]: length of fields 0..12 (-1 and 0 as each family says)
 *   offset 108  4 bytes padding
 *   offset 112  void*  text[13]: the field texts (UTF-16 in a text record, bytes in a
 *                      byte record), consecutive slices of one 32 KB block
 *   size 216
 * Field order: 0 Date, 1 Author(s), 2 Title, 3 Source, 4 Year, 5 Keywords, 6 Comment,
 * 7 List, 8 Group (the two-letter group code), 9 Remark, 10 Memo, 11 Note, 12 UID.
 *
 * Entry-point names: the plug-in interface decorates every entry point with the
 * byte count N of its arguments, counted as 4 bytes an argument: an operation Op of
 * family Family is the C symbol Family_Op_N, so the two Option forms of one family
 * stay apart (ReadDll_Option_8 and ReadDll_Option_12). The owner window is a void*:
 * a QWidget* of the host, or null. All numbers are int32.
 */
#ifndef QIB_PLUGINS_COMMON_QIB_PLUGIN_H
#define QIB_PLUGINS_COMMON_QIB_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
typedef char16_t QibPluginChar;
extern "C" {
#else
typedef uint_least16_t QibPluginChar;
#endif

#define QIB_PLUGIN_FIELD_COUNT 13
#define QIB_PLUGIN_INFO_SIZE 160       /* Information's size argument and buffer bytes */
#define QIB_PLUGIN_DESCRIPTION_CHARS 80 /* the description buffer in UTF-16 units */
#define QIB_PLUGIN_BLOCK_BYTES 32768   /* one record's text block */
#define QIB_PLUGIN_TEXT_ROOM 260       /* option text and search text buffers, in characters */
#define QIB_PLUGIN_LINE_CHARS 16384    /* the download host's line buffer */

typedef struct PluginRecord {
  int32_t count;
  int32_t capacity[QIB_PLUGIN_FIELD_COUNT];
  int32_t length[QIB_PLUGIN_FIELD_COUNT];
  void* text[QIB_PLUGIN_FIELD_COUNT];
} PluginRecord;

#ifdef __cplusplus
static_assert(sizeof(void*) == 8, "the plug-in contract is laid out for 64-bit targets");
static_assert(sizeof(PluginRecord) == 216, "PluginRecord size");
static_assert(offsetof(PluginRecord, count) == 0, "PluginRecord count");
static_assert(offsetof(PluginRecord, capacity) == 4, "PluginRecord capacity");
static_assert(offsetof(PluginRecord, length) == 56, "PluginRecord length");
static_assert(offsetof(PluginRecord, text) == 112, "PluginRecord text");
#else
_Static_assert(sizeof(void*) == 8, "the plug-in contract is laid out for 64-bit targets");
_Static_assert(sizeof(PluginRecord) == 216, "PluginRecord size");
_Static_assert(offsetof(PluginRecord, length) == 56, "PluginRecord length");
_Static_assert(offsetof(PluginRecord, text) == 112, "PluginRecord text");
#endif

/* ---- answers of the Information entry points ---- */
#define QIB_PLUGIN_ANSWER 3        /* read, write, download, utility */
#define QIB_RECORD_PLUGIN_ANSWER 1 /* record plug-ins */

/* ---- common ---- */
typedef int32_t (*QibInformationFn)(QibPluginChar* description, int32_t size);
typedef int32_t (*QibSendSeparatorFn)(const QibPluginChar* authors, const QibPluginChar* title,
                                      const QibPluginChar* source, const QibPluginChar* other);

/* ---- read (Import) ---- */
#define QIB_SYM_READ_INFORMATION "ReadDll_Information_8"
#define QIB_SYM_READ_OPTION_8 "ReadDll_Option_8"
#define QIB_SYM_READ_OPTION_12 "ReadDll_Option_12"
#define QIB_SYM_READ_SEND_SEPARATOR "UtilityDll_SendSeparator_16"
#define QIB_SYM_READ_SETUP "ReadDll_Setup_4"
#define QIB_SYM_READ_READTEXT "ReadDll_ReadText_12"
typedef int32_t (*QibNumberOptionFn)(void* owner, int32_t stored);
typedef int32_t (*QibTextOptionFn)(void* owner, int32_t stored, QibPluginChar* text);
typedef int32_t (*QibSetupFn)(QibPluginChar* defaultName);
typedef int32_t (*QibReadTextFn)(const QibPluginChar* line, int32_t length, PluginRecord* record);

/* ---- write (Export) ---- */
#define QIB_SYM_WRITE_INFORMATION "WriteDll_Information_8"
#define QIB_SYM_WRITE_OPTION "WriteDll_Option_8"
#define QIB_SYM_WRITE_SETUP "WriteDll_Setup_4"
#define QIB_SYM_WRITE_WRITETEXT "WriteDll_WriteText_24"
typedef int32_t (*QibWriteTextFn)(QibPluginChar* output, const QibPluginChar* source, QibPluginChar* third,
                                  QibPluginChar* work, PluginRecord* record, void* structuredRecord);

/* ---- download (Download) ---- */
#define QIB_SYM_DOWNLOAD_INFORMATION "DownloadDll_Information_8"
#define QIB_SYM_DOWNLOAD_OPTION "DownloadDll_Option_12"
#define QIB_SYM_DOWNLOAD_FETCH "DownloadDll_Fetch_12"
typedef int32_t (*QibDownloadOptionFn)(void* owner, int32_t stored, QibPluginChar* searchText);
/* Start call: (null, null, "1" to store or "0" for a test read). Record call: (text
 * record, byte record, line buffer of QIB_PLUGIN_LINE_CHARS units). */
typedef int32_t (*QibDownloadFetchFn)(PluginRecord* textRecord, PluginRecord* byteRecord, QibPluginChar* line);

/* ---- utility (Utility) ---- */
#define QIB_SYM_UTILITY_INFORMATION "UtilityDll_Information_8"
#define QIB_SYM_UTILITY_OPTION_12 "UtilityDll_Option_12"
#define QIB_SYM_UTILITY_OPTION_16 "UtilityDll_Option_16"
#define QIB_SYM_UTILITY_SEND_SEPARATOR "UtilityDll_SendSeparator_16"
#define QIB_SYM_UTILITY_FUNCTION "UtilityDll_Function_12"
#define QIB_UTILITY_MODE_OPTIONS 1 /* set options first */
#define QIB_UTILITY_MODE_HELP 2    /* show help first */
typedef int32_t (*QibUtilityOptionFn)(void* owner, int32_t mode, int32_t stored);
typedef int32_t (*QibUtilityTextOptionFn)(void* owner, int32_t mode, int32_t stored, QibPluginChar* text);
typedef int32_t (*QibUtilityFunctionFn)(PluginRecord* recordA, PluginRecord* recordB, void* work);

/* ---- record plug-ins (Plugin) ---- */
#define QIB_SYM_RECORD_INFORMATION "QibDll_Information_8"
#define QIB_SYM_RECORD_CATEGORY "QibDll_Option_8"
#define QIB_SYM_RECORD_OPTION "PluginDll_Option_8"
#define QIB_SYM_RECORD_SEND_SEPARATOR "QibDll_SendSeparator_16"
#define QIB_SYM_RECORD_SETTAG "QibDll_SetTag_8"
#define QIB_SYM_RECORD_FUNCTION "QibDll_Function_8"
typedef int32_t (*QibRecordSendSeparatorFn)(void* owner, const QibPluginChar* authors,
                                            const QibPluginChar* source, const QibPluginChar* other);
typedef int32_t (*QibRecordSetTagFn)(void* tagTable, int32_t size);
typedef int32_t (*QibRecordFunctionFn)(PluginRecord* record, void* block);

/* Plug-ins mark their entry points with this; everything else stays hidden. */
#if defined(__GNUC__)
#define QIB_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define QIB_PLUGIN_EXPORT
#endif

#ifdef __cplusplus
}
#endif

#endif /* QIB_PLUGINS_COMMON_QIB_PLUGIN_H */
