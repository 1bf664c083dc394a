// Answers of a service gone wrong, for the randomised tests that run the readers of REST
// answers the way their fuzz programs (fuzz/) do: the seed answers committed beside a fuzz
// program, and copies of them damaged in the ways an answer can be, bytes flipped, cut or
// spliced in, or, for an answer that is JSON, one value, member or element replaced by a
// hostile one (another JSON type, a number at the edge of its range, a long or empty text,
// deep nesting, many copies).
//
//   EXPECT_EQ(brokenByAnswers("muc/seeds/MucAnswersFuzz", fuzz::readMucAnswer, 3000, 1), "");
//
// Not thread-safe; one mutator per test.
#ifndef QUORVEX_TESTS_ANSWERMUTATOR_H
#define QUORVEX_TESTS_ANSWERMUTATOR_H

#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace test {

// Every file of the folder fuzz/<folder> of the source tree, in name order; empty when the
// folder cannot be read.
std::vector<std::string> fuzzSeeds(const std::string& folder);

// A fuzz driver's reading of one answer: the first rule it saw broken, in words, or empty.
using AnswerReader = std::function<std::string(const std::string& answer)>;
// The first broken rule, with the answer that broke it; empty when every answer kept them.
// The answers: the seeds of fuzz/<folder> (none at all is a failure too), then `rounds`
// copies of them, each damaged up to three times over, then `rounds` / 3 texts of random
// bytes.
std::string brokenByAnswers(const std::string& folder, const AnswerReader& read, int rounds,
                            unsigned seed);

class AnswerMutator {
 public:
  explicit AnswerMutator(unsigned seed) : mRandom(seed) {}

  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(mRandom); }
  bool chance(int percent) { return pick(100) < percent; }
  std::string bytes(size_t count);

  // A damaged copy: mostly a JSON value replaced (when the answer parses), otherwise bytes.
  std::string damage(const std::string& answer);
  // One to `most` damages in a row.
  std::string damageRepeatedly(const std::string& answer, int most);

 private:
  std::string damageBytes(std::string answer);
  // Empty when the answer is no JSON.
  std::string damageJson(const std::string& answer);
  // The JSON text of a hostile value.
  std::string hostileValue();

  std::mt19937 mRandom;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_ANSWERMUTATOR_H
