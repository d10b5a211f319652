// Constants of the plug-in hosts: family folders, chooser templates and controls,
// help topics and dialog ids of our own.
#pragma once

namespace qib {

// Chooser controls.
constexpr int kCtlPluginList = 110;          // the list of descriptions
constexpr int kCtlSetOptionsFirst = 218;     // set options first
constexpr int kCtlHelpFirst = 470;           // show help first (utility chooser)
constexpr int kCtlPluginLabel = 910;         // the label above the list (our own id)

// Help topics of the choosers.
constexpr int kHelpReadChooser = 347;
constexpr int kHelpWriteChooser = 322;
constexpr int kHelpDownloadChooser = 318;
constexpr int kHelpUtilityChooser = 306;
constexpr int kHelpRecordChooser = 305;

constexpr int kMaxListedPlugins = 99;        // entries listed at most
constexpr int kPluginBaseNameLimit = 80;     // utility and record base names must be shorter
constexpr int kPluginPathRoom = 260;         // full path of an entry

inline constexpr char16_t kDebugPluginFolder[] = u"Debug";  // replaces every family's folder when present
inline constexpr char16_t kPluginExtension[] = u".so";

// Chooser texts.
inline constexpr char16_t kDownloadChooserTitle[] = u"使用可能な直接ﾀﾞｳﾝﾛｰﾄﾞ用の DLL を一覧表示します";
inline constexpr char16_t kDownloadChooserLabel[] = u"直接ﾀﾞｳﾝﾛｰﾄﾞ用 DLL の機能の説明";
inline constexpr char16_t kUtilityChooserTitle[] = u"ﾌﾟﾗｸﾞｲﾝDLLとして登録されている機能を一覧表示します";
inline constexpr char16_t kSetOptionsFirstText[] = u"最初にｵﾌﾟｼｮﾝ設定が可能ならば、新たにｵﾌﾟｼｮﾝ設定をおこなう(&O)";
inline constexpr char16_t kSetOptionsUtilityText[] = u"ｵﾌﾟｼｮﾝ設定が可能な場合には、ｵﾌﾟｼｮﾝを設定･変更する(&O)";
inline constexpr char16_t kHelpFirstText[] = u"ﾍﾙﾌﾟ情報があれば、最初に起動した時点で表示する(&S)";
inline constexpr char16_t kRunButtonText[] = u"実行(&E)";
inline constexpr char16_t kSelectButtonText[] = u"選択(&S)";  // the record chooser of the format page
inline constexpr char16_t kDefaultGroupCode[] = u"EJ";  // group of a downloaded record without one

}  // namespace qib
