// Vistrel - picture viewer and organiser.
// Parses arbitrary bytes as a criteria file. What parses must write back to a text that reads
// as the same criteria, and the criteria must test names without harm.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/search/criteria_file.h"
#include "tools/search/criterion.h"
#include "tools/search/search_text.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vistrel::search;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<Criterion> criteria;
  try {
    criteria = ParseCriteria(text);
  } catch (const vistrel::Error& e) {
    if (e.code() != vistrel::ErrorCode::Corrupt) std::abort();
    return 0;
  }
  const std::string written = EncodeCriteria(criteria);
  if (ParseCriteria(written) != criteria) std::abort();
  if (EncodeCriteria(ParseCriteria(written)) != written) std::abort();
  for (std::size_t i = 0; i < criteria.size() && i < 32; ++i) {
    const Criterion& c = criteria[i];
    for (bool list : {false, true}) {
      (void)MatchCriterion(c, "/pictures/Black Cat.JPG", false, list);
      (void)MatchCriterion(c, "/pictures/" + c.phrase, true, list);
    }
    const std::string folder = PhraseFolderName(UpperText(c.phrase));
    if (folder.find('/') != std::string::npos || folder == "." || folder == ".." ||
        folder.find('\0') != std::string::npos)
      std::abort();
    const std::string file = CriteriaFileName(c.phrase);
    if (file.find('/') != std::string::npos || file.find('\0') != std::string::npos) std::abort();
  }
  return 0;
}
