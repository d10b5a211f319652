// MEDLINE-like records made up from small pools, so that authors and keywords
// repeat across records as they do in a real library: 1-12 authors and 3-10
// keywords each, titles and abstracts of realistic length. Deterministic: the
// same index always gives the same record. Shared by tests and benchmarks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "storage/fields.h"

namespace qib::testing {

// One made-up record with every field as ready text: authors as "Surname I" or "Surname IJ" joined
// by ", ", keywords joined by "; ", the source as "Journal volume(issue): first-last." and the
// year as decimal digits.
struct GeneratedRecord {
  std::u16string authors, title, source, year, keywords, abstract;
};

// Each Next call draws from one 64-bit state in a fixed order, so two generators with the same
// seed give the same sequence of records, and the k-th record depends only on the seed and k.
class RecordGenerator {
 public:
  // Any other seed starts a different but equally repeatable sequence.
  explicit RecordGenerator(uint64_t seed = 20240501) : state_(seed) {}

  // The draws come in a fixed order: authors, keywords, title, source, year, abstract. Adding,
  // removing or reordering a Pick call changes this record and every later one.
  GeneratedRecord Next() {
    static const char16_t* kSurnames[] = {
        u"Smith", u"Johnson", u"Williams", u"Brown", u"Jones", u"Miller", u"Davis", u"Garcia", u"Wilson",
        u"Anderson", u"Taylor", u"Thomas", u"Moore", u"Martin", u"Jackson", u"Thompson", u"White", u"Lopez",
        u"Lee", u"Gonzalez", u"Harris", u"Clark", u"Lewis", u"Robinson", u"Walker", u"Perez", u"Hall", u"Young",
        u"Allen", u"Sanchez", u"Wright", u"King", u"Scott", u"Green", u"Baker", u"Adams", u"Nelson", u"Hill",
        u"Ramirez", u"Campbell", u"Mitchell", u"Roberts", u"Carter", u"Phillips", u"Evans", u"Turner", u"Torres",
        u"Parker", u"Collins", u"Edwards", u"Stewart", u"Flores", u"Morris", u"Nguyen", u"Murphy", u"Rivera",
        u"Cook", u"Rogers", u"Morgan", u"Peterson", u"Cooper", u"Reed", u"Bailey", u"Bell", u"Gomez", u"Kelly",
        u"Howard", u"Ward", u"Cox", u"Diaz", u"Richardson", u"Wood", u"Watson", u"Brooks", u"Bennett", u"Gray",
        u"Tanaka", u"Suzuki", u"Takahashi", u"Watanabe", u"Ito", u"Yamamoto", u"Nakamura", u"Kobayashi"};
    static const char16_t* kHeadings[] = {
        u"Humans", u"Animals", u"Mice", u"Rats", u"Male", u"Female", u"Adult", u"Aged", u"Middle Aged",
        u"Child", u"Infant", u"Adolescent", u"Cells, Cultured", u"Signal Transduction", u"Apoptosis",
        u"Gene Expression Regulation", u"Mutation", u"Phosphorylation", u"Protein Binding", u"Cell Line",
        u"Neoplasms", u"Breast Neoplasms", u"Lung Neoplasms", u"Prognosis", u"Risk Factors",
        u"Treatment Outcome", u"Retrospective Studies", u"Prospective Studies", u"Cohort Studies",
        u"Time Factors", u"Disease Models, Animal", u"Mice, Knockout", u"Brain", u"Liver", u"Kidney",
        u"Inflammation", u"Oxidative Stress", u"Insulin", u"Diabetes Mellitus, Type 2", u"Obesity",
        u"Hypertension", u"Myocardial Infarction", u"Stroke", u"Alzheimer Disease", u"Parkinson Disease",
        u"Depression", u"Anxiety", u"Sleep", u"Exercise", u"Diet", u"Smoking", u"Alcohol Drinking",
        u"HIV Infections", u"Tuberculosis", u"Malaria", u"Influenza, Human", u"COVID-19", u"Vaccination",
        u"Antibodies", u"T-Lymphocytes", u"Macrophages", u"Cytokines", u"Interleukin-6", u"RNA, Messenger",
        u"DNA Methylation", u"Sequence Analysis, DNA", u"Molecular Sequence Data", u"Amino Acid Sequence"};
    static const char16_t* kJournals[] = {u"J Biol Chem", u"Nature", u"Science", u"Cell", u"Lancet",
                                          u"N Engl J Med", u"PLoS One", u"Proc Natl Acad Sci U S A",
                                          u"J Immunol", u"Cancer Res", u"Blood", u"Neuron"};
    static const char16_t* kWords[] = {u"analysis", u"of", u"the", u"role", u"in", u"protein", u"expression",
                                       u"patients", u"with", u"cells", u"effects", u"regulation", u"human",
                                       u"and", u"a", u"novel", u"mechanism", u"during", u"response", u"study",
                                       u"clinical", u"outcomes", u"after", u"treatment", u"mouse", u"model"};
    GeneratedRecord r;
    // Pick(12) gives 0..11, so a record has 1 to 12 authors.
    int authors = 1 + Pick(12);
    for (int i = 0; i < authors; ++i) {
      if (i) r.authors += u", ";
      r.authors += kSurnames[Pick(std::size(kSurnames))];
      r.authors += u' ';
      // The first initial is A..H. A second initial, A..F, follows when Pick(2) is nonzero, as in
      // "Smith CB". Its Pick(6) is drawn only in that case.
      r.authors += static_cast<char16_t>(u'A' + Pick(8));
      if (Pick(2)) r.authors += static_cast<char16_t>(u'A' + Pick(6));
    }
    // There are 3 to 10 headings, each drawn on its own, so a heading can repeat within one
    // record.
    int headings = 3 + Pick(8);
    for (int i = 0; i < headings; ++i) {
      if (i) r.keywords += u"; ";
      r.keywords += kHeadings[Pick(std::size(kHeadings))];
    }
    // The title has 8 to 19 words with a capital first letter and ends in a period.
    r.title = Words(kWords, std::size(kWords), 8 + Pick(12), true) + u".";
    // The first page is 1..2000 and the last page is 2 to 21 higher. For first 150 and Pick(20) =
    // 4, the range is "150-155", so the range always ascends.
    int first = 1 + Pick(2000);
    // The volume is 1..300 and the issue is 1..12.
    r.source = std::u16string(kJournals[Pick(std::size(kJournals))]) + u" " + Number(1 + Pick(300)) + u"(" +
               Number(1 + Pick(12)) + u"): " + Number(first) + u"-" + Number(first + 1 + Pick(20)) + u".";
    // The year is 1980 to 2024.
    r.year = Number(1980 + Pick(45));
    // The abstract has 150 to 299 words.
    r.abstract = Words(kWords, std::size(kWords), 150 + Pick(150), true) + u".";
    return r;
  }

 private:
  // This is a linear congruential step with 64-bit unsigned wraparound. Bits 33 and above are used
  // because the low bits of such a generator repeat with short periods. The result lies in [0, n),
  // and n must not be 0.
  int Pick(size_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % n);
  }
  // std::to_string yields ASCII digits, so widening each char to char16_t keeps the number.
  static std::u16string Number(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }
  // Only an ASCII lowercase first letter is raised, by subtracting 32 (the gap from 'a' to 'A').
  // Reading w[0] needs non-empty words, and each pool word is non-empty.
  std::u16string Words(const char16_t* const* words, size_t count, int n, bool capital) {
    std::u16string out;
    for (int i = 0; i < n; ++i) {
      if (i) out += u' ';
      std::u16string w = words[Pick(count)];
      if (i == 0 && capital && w[0] >= u'a' && w[0] <= u'z') w[0] = static_cast<char16_t>(w[0] - 32);
      out += w;
    }
    return out;
  }
  // This is the generator's only state. A copy of the generator continues the same sequence on its
  // own.
  uint64_t state_;
};

}  // namespace qib::testing
