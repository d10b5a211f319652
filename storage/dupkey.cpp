// The duplicate-check key of a record and the page-range completion it uses.
// The key text is built from the Source parts of the field layer and sanitized so
// that it sorts and compares as plain text in the key index.
#include "storage/dupkey.h"

#include <algorithm>

#include "storage/fields.h"
#include "storage/recordbuffer.h"

namespace qib {

namespace {

constexpr size_t kSourceMax = 79;  // characters of the Source a key looks at
constexpr size_t kPageRangeMax = 79;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The Authors appended to a key made without Source parts: only while the key is
// shorter than n - 5 characters, and never past n - 1 characters.
void AppendAuthors(std::u16string& key, std::u16string_view authors, int n) {
  if (static_cast<int>(key.size()) >= n - 5) return;
  size_t room = static_cast<size_t>(n - 1) - key.size();
  key.append(authors.substr(0, std::min(authors.size(), room)));
}

size_t DigitRunLength(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && !IsDigit(text[i])) ++i;
  size_t j = i;
  while (j < text.size() && IsDigit(text[j])) ++j;
  return j - i;
}

}  // namespace

void SanitizeVerifyKey(std::u16string& key) {
  size_t i = (!key.empty() && key[0] == u'!') ? 1 : 0;
  for (; i < key.size(); ++i) {
    char16_t c = key[i];
    bool punct = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                 (c >= 0x7B && c <= 0x7E);
    if (punct && c != u'(' && c != u')' && c != u'-' && c != u'@' && c != u'_') key[i] = u'_';
  }
}

int ExpandPageRange(std::u16string& text, std::u16string& out, int force, int sourceOption) {
  if (!text.empty() && text.back() == u'.') text.pop_back();
  out = text;
  size_t dash = text.find(u'-');
  if ((force == 1 || (sourceOption & kSourceOptionExpandPages)) && dash != std::u16string::npos) {
    std::u16string_view first = std::u16string_view(text).substr(0, dash);
    std::u16string_view second = std::u16string_view(text).substr(dash + 1);
    size_t lead = 0;
    while (lead < second.size() && !IsDigit(second[lead])) ++lead;
    if (lead < second.size()) {  // a second part without digits stays as it is
      size_t firstRun = DigitRunLength(first);
      size_t secondRun = DigitRunLength(second.substr(lead));
      size_t firstDigits = 0;
      while (firstDigits < first.size() && !IsDigit(first[firstDigits])) ++firstDigits;
      out.assign(first);
      out += u'-';
      out.append(second.substr(0, lead));
      if (firstRun > secondRun) out.append(first.substr(firstDigits, firstRun - secondRun));
      out.append(second.substr(lead));
    }
  }
  if (out.size() > kPageRangeMax) out.resize(kPageRangeMax);
  return static_cast<int>(out.size());
}

int MakeVerifyKey(std::u16string_view authors, std::u16string_view source, std::u16string_view year,
                  std::u16string_view uid, std::u16string& out, int keyLength, int uidOption,
                  const FieldSplitMarkers& markers) {
  VerifyKeyWork work;
  return MakeVerifyKey(authors, source, year, uid, out, keyLength, uidOption, markers, work);
}

int MakeVerifyKey(std::u16string_view authors, std::u16string_view source, std::u16string_view year,
                  std::u16string_view uid, std::u16string& out, int keyLength, int uidOption,
                  const FieldSplitMarkers& markers, VerifyKeyWork& work) {
  int n = std::clamp(keyLength, 2, kFieldCapacity[kFieldSource]);
  std::u16string_view s = source.substr(0, std::min(source.size(), kSourceMax));
  if (!s.empty() && s.back() == u'.') s.remove_suffix(1);
  const std::u16string_view yy = year.size() >= 4 ? year.substr(2, 2) : std::u16string_view(u"xx");

  if (uidOption && !uid.empty() && uid.size() <= static_cast<size_t>(kUidLength)) {
    out.assign(u"!UID");
    out.append(uid);
    if (out.size() > static_cast<size_t>(n - 1)) out.resize(static_cast<size_t>(n - 1));
    SanitizeVerifyKey(out);
    return kVerifyKeyUid;
  }

  std::u16string_view t = s;
  while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
  if (t.empty()) {
    out.assign(u"!!");
    out.append(yy);
    AppendAuthors(out, authors, n);
  } else {
    out.assign(u"!");
    out += t.front();
    out.append(yy);
    // Volume and pages come from one parse of the Source after its first character.
    ParseSource(t.substr(1), markers, work.source);
    GetSourcePart(work.source, work.volume, kFieldVolume, 0);
    GetSourcePart(work.source, work.pages, kFieldPages, 0);
    ExpandPageRange(work.pages, work.expanded, 1);
    const std::u16string& volume = work.volume;
    const std::u16string& expanded = work.expanded;
    if (!volume.empty() || !expanded.empty()) {
      out += volume;
      if (!volume.empty()) out += u':';
      out += expanded;
      if (out.size() > static_cast<size_t>(n - 1)) out.resize(static_cast<size_t>(n - 1));
    } else {
      out.assign(u"!");
      out.append(yy);
      out.append(s.substr(0, std::min(s.size(), static_cast<size_t>(n - 4))));
      AppendAuthors(out, authors, n);
    }
  }
  SanitizeVerifyKey(out);
  return out.size() >= static_cast<size_t>(kVerifyKeyMinLength) ? kVerifyKeyMade : kVerifyKeyNone;
}

}  // namespace qib
