/*
 * Feeds a reader the seed files of a folder, then damaged copies of them, then random bytes, and
 * stops at the first answer that breaks a rule. One generator drives every draw and its state runs
 * on from round to round, so a reported round is reached again by replaying the ones before it
 * with the same seed and files. Three times in four the parsed JSON tree is damaged; otherwise, or
 * when the text does not parse, raw bytes are. An empty string is a signal: no broken rule from a
 * reader, no JSON from the tree damage.
 */
#include "AnswerMutator.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorvex {
namespace test {

namespace {

namespace fs = std::filesystem;
using Value = rapidjson::Value;

// Stands for the value being replaced while the document is written out; the writer escapes
// the two control characters, so no text of an answer looks like it.
const char kMarker[] = "\x01\x02";
// Includes the quotes, so that putting a bare word such as null in its place leaves null and not
// the string "null".
const char kWrittenMarker[] = "\"\\u0001\\u0002\"";

// Numbers and texts at the edges of what readers take.
const char* const kHostileWords[] = {"null",
                                     "true",
                                     "false",
                                     "0",
                                     "-1",
                                     "1",
                                     "2147483647",
                                     "-2147483648",
                                     "2147483648",
                                     "-2147483649",
                                     "9223372036854775807",
                                     "-9223372036854775808",
                                     "18446744073709551615",
                                     "18446744073709551616",
                                     "0.5",
                                     "-0.0",
                                     "1e308",
                                     "-1e308",
                                     "500.0",
                                     "\"\"",
                                     "\"x\"",
                                     "\"true\"",
                                     "\"500\"",
                                     "\"-1\"",
                                     "\"\\u0000\"",
                                     "\"a\\u0000b\"",
                                     "\"..\"",
                                     "\"a/b?c#d&e=f\"",
                                     "[]",
                                     "{}",
                                     "[\"a\",\"a\",\"\"]",
                                     "{\"data\":[]}",
                                     "[{}]",
                                     "[null]"};

// Keys that the readers look for, so that a renamed member may land on one.
const char* const kKnownKeys[] = {"data",    "id",       "name",  "user",   "result", "roster",
                                  "version", "entities", "hosts", "cursor", "count",  "error"};

std::string written(const Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Every value of the document, the root first, without recursion.
std::vector<Value*> allValues(Value& root) {
  // The list is both result and work queue: {"a":[1,2]} yields the object, the array, 1, then 2.
  // The pointers reach into the document and hold only until its structure changes.
  std::vector<Value*> values{&root};
  for (size_t next = 0; next < values.size(); ++next) {
    // Refers to the node, not to the vector's slot, so it stays good when push_back moves the
    // vector's storage.
    Value& value = *values[next];
    if (value.IsArray()) {
      for (Value& element : value.GetArray()) values.push_back(&element);
    } else if (value.IsObject()) {
      for (auto& member : value.GetObject()) values.push_back(&member.value);
    }
  }
  return values;
}

}  // namespace

std::vector<std::string> fuzzSeeds(const std::string& folder) {
  const fs::path directory = fs::path(QV_TEST_SOURCE_DIR).parent_path() / "fuzz" / folder;
  std::vector<fs::path> files;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory order is unspecified and seeds are later drawn by index, so sorting keeps a given
  // random seed drawing the same files.
  std::sort(files.begin(), files.end());
  std::vector<std::string> seeds;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

namespace {

std::string brokenBy(const AnswerReader& read, const std::string& answer) {
  const std::string broken = read(answer);
  return broken.empty() ? broken : broken + " (answer: " + answer.substr(0, 2000) + ")";
}

}  // namespace

std::string brokenByAnswers(const std::string& folder, const AnswerReader& read, int rounds,
                            unsigned seed) {
  const std::vector<std::string> seeds = fuzzSeeds(folder);
  // Also keeps the draw of a seed below from calling pick(0), whose range of 0 to -1 is invalid.
  if (seeds.empty()) return "no seeds in fuzz/" + folder;
  for (const std::string& answer : seeds) {
    const std::string broken = brokenBy(read, answer);
    if (!broken.empty()) return "seed: " + broken;
  }
  AnswerMutator mutator(seed);
  for (int round = 0; round < rounds; ++round) {
    const std::string& answer =
        seeds[static_cast<size_t>(mutator.pick(static_cast<int>(seeds.size())))];
    const std::string broken = brokenBy(read, mutator.damageRepeatedly(answer, 3));
    if (!broken.empty()) return "damaged, round " + std::to_string(round) + ": " + broken;
  }
  // Integer division: 3000 rounds add 1000 random texts, fewer than 3 add none. Their lengths run
  // from 0 to 299 bytes.
  for (int round = 0; round < rounds / 3; ++round) {
    const std::string broken =
        brokenBy(read, mutator.bytes(static_cast<size_t>(mutator.pick(300))));
    if (!broken.empty()) return "random, round " + std::to_string(round) + ": " + broken;
  }
  return std::string();
}

std::string AnswerMutator::bytes(size_t count) {
  std::string out(count, '\0');
  for (char& c : out) c = static_cast<char>(pick(256));
  return out;
}

std::string AnswerMutator::damage(const std::string& answer) {
  if (chance(75)) {
    std::string damaged = damageJson(answer);
    // Once byte damage has broken the syntax, later damages of the same answer fall through to
    // bytes as well.
    if (!damaged.empty()) return damaged;
  }
  return damageBytes(answer);
}

std::string AnswerMutator::damageRepeatedly(const std::string& answer, int most) {
  std::string damaged = answer;
  // The count, 1 to `most`, is drawn once, and each damage works on the result of the one before.
  for (int i = pick(most) + 1; i > 0; --i) damaged = damage(damaged);
  return damaged;
}

std::string AnswerMutator::damageBytes(std::string answer) {
  // An empty answer has no position to draw, so 0 to 63 random bytes take its place.
  if (answer.empty()) return bytes(static_cast<size_t>(pick(64)));
  const int size = static_cast<int>(answer.size());
  switch (pick(5)) {
    case 0:  // flipped bytes
      for (int i = pick(4) + 1; i > 0; --i) {
        // The mask is 1 to 255, never 0, so each flip changes its byte; two flips at one position
        // can still cancel out.
        answer[static_cast<size_t>(pick(size))] ^= static_cast<char>(pick(255) + 1);
      }
      break;
    case 1:  // cut short
      answer.resize(static_cast<size_t>(pick(size)));
      break;
    case 2:  // bytes spliced in
      answer.insert(static_cast<size_t>(pick(size)), bytes(static_cast<size_t>(pick(16) + 1)));
      break;
    case 3:  // a piece taken out
      // The erase stops at the end of the string: in a 10-byte answer, position 8 and length 16
      // remove the last 2 bytes.
      answer.erase(static_cast<size_t>(pick(size)), static_cast<size_t>(pick(16) + 1));
      break;
    default:  // a piece repeated
      answer.insert(static_cast<size_t>(pick(size)),
                    answer.substr(static_cast<size_t>(pick(size)), static_cast<size_t>(pick(64))));
  }
  return answer;
}

std::string AnswerMutator::hostileValue() {
  switch (pick(4)) {
    case 0:
      return "\"" + std::string(static_cast<size_t>(pick(1000)), 'a') + "\"";
    case 1: {
      // Gives 1 to 200 levels; a depth of 3 is [[[]]].
      const size_t depth = static_cast<size_t>(pick(200) + 1);
      return std::string(depth, '[') + std::string(depth, ']');
    }
    default:
      return kHostileWords[pick(static_cast<int>(std::size(kHostileWords)))];
  }
}

std::string AnswerMutator::damageJson(const std::string& answer) {
  rapidjson::Document document;
  // Iterative parsing keeps deeply nested input, which an earlier damage may have produced, from
  // using up the call stack.
  document.Parse<rapidjson::kParseIterativeFlag>(answer.data(), answer.size());
  if (document.HasParseError()) return std::string();
  auto& allocator = document.GetAllocator();
  std::vector<Value*> values = allValues(document);
  Value& target = *values[static_cast<size_t>(pick(static_cast<int>(values.size())))];
  std::string replacement;
  switch (pick(5)) {
    case 0:  // another value of the answer in its place
      // The text is taken before the target is overwritten, so even a parent can replace its own
      // child: in {"a":1}, the root put in place of 1 gives {"a":{"a":1}}.
      replacement = written(*values[static_cast<size_t>(pick(static_cast<int>(values.size())))]);
      break;
    case 1:  // a member renamed, dropped or doubled
      if (target.IsObject() && target.MemberCount() > 0) {
        auto member = target.MemberBegin() + pick(static_cast<int>(target.MemberCount()));
        switch (pick(3)) {
          case 0:
            member->name.SetString(kKnownKeys[pick(static_cast<int>(std::size(kKnownKeys)))],
                                   allocator);
            break;
          case 1:
            target.EraseMember(member);
            break;
          default:
            // AddMember moves its arguments and may move the member storage, so it gets deep
            // copies; the object then holds the same name twice.
            target.AddMember(Value(member->name, allocator), Value(member->value, allocator),
                             allocator);
        }
        return written(document);
      }
      replacement = hostileValue();
      break;
    case 2:  // the elements of an array repeated many times, or the value wrapped in one
      if (target.IsArray() && !target.Empty()) {
        // PushBack may move the elements and empties the value it is given, hence one copy kept
        // outside the array and a fresh one for each of the 1 to 50 additions.
        const Value first(target[0], allocator);
        for (int i = pick(50) + 1; i > 0; --i) target.PushBack(Value(first, allocator), allocator);
        return written(document);
      }
      replacement = "[" + written(target) + "]";
      break;
    default:
      replacement = hostileValue();
  }
  // The replacement is spliced in as text, so words like 18446744073709551616 reach the reader
  // exactly as spelled, not as the writer would reprint them. With 5 as target, {"count":5}
  // becomes {"count":null}.
  target.SetString(kMarker, allocator);
  std::string text = written(document);
  text.replace(text.find(kWrittenMarker), std::strlen(kWrittenMarker), replacement);
  return text;
}

}  // namespace test
}  // namespace quorvex
