// Makes the journal-name dictionary that comes with the program: reads the list
// of journals (UTF-8: full name, tab, abbreviation, tab, further keys) and writes
// <base>.dic and <base>.dix through the dictionary writer.
// Usage: qib_makedictionary <journals.txt> <base path without extension>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "storage/dictionary.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qib_makedictionary <journals.txt> <base path>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "qib_makedictionary: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<qib::DictionarySourceEntry> entries;
  int badLine = 0;
  if (qib::ParseDictionarySource(text.str(), entries, &badLine) < 0) {
    std::cerr << "qib_makedictionary: " << argv[1] << ":" << badLine << ": no full name\n";
    return 1;
  }
  const std::u16string base = qib::FromUtf8(argv[2]);
  if (qib::WriteDictionaryFiles(base + u".dic", base + u".dix", entries) != 0) {
    std::cerr << "qib_makedictionary: cannot write " << argv[2] << ".dic and .dix\n";
    return 1;
  }
  return 0;
}
