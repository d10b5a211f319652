# Turns the string table (strings.txt) into a C++ source defining LoadStringText.
# Run as: cmake -DINPUT=strings.txt -DOUTPUT=strings_table.cpp -P gen_strings.cmake
#
# strings.txt: UTF-8; one entry a line, "number<TAB>text" with an optional third
# column "<TAB>own" marking a text of our own (not one of the standard texts);
# lines starting with '#' and blank lines are ignored. In a text, \n is a line
# break, \t a tab and \\ a backslash. Numbers must ascend and appear once.
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "gen_strings.cmake needs -DINPUT and -DOUTPUT")
endif()

file(READ "${INPUT}" _content)
# Shield the characters that CMake lists treat specially before splitting lines.
string(REPLACE "\r" "" _content "${_content}")
string(REPLACE ";" "@SEMI@" _content "${_content}")
string(REPLACE "[" "@LBR@" _content "${_content}")
string(REPLACE "]" "@RBR@" _content "${_content}")
string(REPLACE "\n" ";" _lines "${_content}")

set(_entries "")
set(_previous -1)
set(_line_number 0)
foreach(_line IN LISTS _lines)
  math(EXPR _line_number "${_line_number} + 1")
  if(_line STREQUAL "" OR _line MATCHES "^#")
    continue()
  endif()
  if(NOT _line MATCHES "^([0-9]+)\t([^\t]*)(\t(own))?$")
    message(FATAL_ERROR "${INPUT}:${_line_number}: expected number<TAB>text[<TAB>own]")
  endif()
  set(_number "${CMAKE_MATCH_1}")
  set(_text "${CMAKE_MATCH_2}")
  if(_number LESS_EQUAL _previous)
    message(FATAL_ERROR "${INPUT}:${_line_number}: number ${_number} out of order or repeated")
  endif()
  set(_previous ${_number})
  # Only \n, \t and \\ may follow a backslash; they are C++ escapes as they stand.
  string(REGEX REPLACE "\\\\[nt\\\\]" "" _rest "${_text}")
  if(_rest MATCHES "\\\\")
    message(FATAL_ERROR "${INPUT}:${_line_number}: unknown escape in text")
  endif()
  string(REPLACE "\"" "\\\"" _text "${_text}")
  # A '?' pair could start a trigraph in older dialects; keep it apart.
  string(REPLACE "??" "?\\?" _text "${_text}")
  string(REPLACE "@SEMI@" ";" _text "${_text}")
  string(REPLACE "@LBR@" "[" _text "${_text}")
  string(REPLACE "@RBR@" "]" _text "${_text}")
  string(APPEND _entries "    {${_number}, u\"${_text}\"},\n")
endforeach()

set(_source "// Generated from resources/strings.txt by resources/gen_strings.cmake; do not edit.
#include \"resources/strings.h\"

#include <algorithm>
#include <iterator>

namespace qib {
namespace {

struct StringEntry {
  int number;
  std::u16string_view text;
};

constexpr StringEntry kStrings[] = {
${_entries}};

}  // namespace

std::u16string_view LoadStringText(int number) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), number,
                             [](const StringEntry& entry, int n) { return entry.number < n; });
  if (it == std::end(kStrings) || it->number != number) return {};
  return it->text;
}

}  // namespace qib
")
# Rewrite only on change, so a touched but unchanged table rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _source)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_source}")
