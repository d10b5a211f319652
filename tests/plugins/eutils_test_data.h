// Test data of the literature-service tests: files of the shared real-data folder,
// the three real MEDLINE records a loopback efetch serves, and the efetch requests
// a loopback server saw.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugins/loopback_eutils.h"

namespace qib::test {

inline std::string ReadDataFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string RealDataFile(const std::string& name) { return ReadDataFile(std::string(QIB_REAL_DATA) + "/" + name); }

// Three real MEDLINE records as an efetch reply (UTF-8, starting with an empty
// line); the third gains a first author Müller, Hans (FAU and AU lines).
inline std::string ThreeRealRecords() {
  auto trim = [](std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  };
  std::string one = RealDataFile("medline/bioruby__20146148_modified.medline");
  std::string two = RealDataFile("medline/jabref__MedlinePlainImporterTestCompleteEntry.txt");
  std::string three = RealDataFile("medline/biopython__pubmed_result4.txt");
  three.insert(three.find("\nAU  - ") + 1, "FAU - M\xC3\xBCller, Hans\nAU  - M\xC3\xBCller H\n");
  return "\n" + trim(one) + "\n\n" + trim(two) + "\n\n" + trim(three) + "\n";
}

// "retstart/retmax" of every efetch the server saw.
inline std::vector<std::string> EfetchRanges(const LoopbackEutils& server) {
  std::vector<std::string> out;
  for (const auto& r : server.Requests())
    if (r.path == "/efetch.fcgi") out.push_back(r.Param("retstart") + "/" + r.Param("retmax"));
  return out;
}

}  // namespace qib::test
