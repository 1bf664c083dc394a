// The layers depend one way: a file may include headers of its own layer and of the layers
// below it, never of one above. The libraries enforce part of this when they link, but a
// header-only use slips past the linker; this test reads every include of the tree.
//
// The order, lowest first, and why:
//   foundation  src/foundation and include/ (header-only helpers every layer uses: the
//               lock-carrying containers and the fixed texts)
//   schema      the wire schema; protoc writes its headers (*.pb.h) at build time
//   protocol    transport, frames and nodes over the schema
//   records     the group and chat-room records (src/muc/records): plain values over the
//               foundation, which the per-user database builds from its rows and the group
//               managers hand out, and the group listener interface over them, which the
//               chat manager implements below the group manager
//   callbacks   the multi-device listener and callback interfaces (src/client/callbacks):
//               interfaces over the standard library only, through which the contact and
//               group managers call up to the client that implements them
//   store       the per-user database (src/message) and the configuration (src/config): they
//               hold each other by design (the configuration manager keeps its REST token in
//               the database, the database asks the configuration how to order messages), so
//               they form one layer; neither owns the other
//   session, chat, muc, contact, client, node
//               the later subsystems in the order they build on one another, the script
//               binding at the top
// Moving a layer in this list is a design change: make it here and in the README together.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

struct Layer {
  const char* name;
  std::vector<const char*> folders;  // relative to the project root, not recursive
};

const std::vector<Layer>& layers() {
  static const std::vector<Layer> kLayers = {
      {"foundation", {"include", "src/foundation"}},
      {"schema", {"protocol/schema"}},
      {"protocol", {"protocol"}},
      {"records", {"src/muc/records"}},
      {"callbacks", {"src/client/callbacks"}},
      {"store", {"src/message", "src/config"}},
      {"session", {"src/session"}},
      {"chat", {"src/chat"}},
      {"muc", {"src/muc"}},
      {"contact", {"src/contact"}},
      {"client", {"src/client"}},
      {"node", {"src/node"}},
  };
  return kLayers;
}

constexpr size_t kSchemaLayer = 1;

struct SourceFile {
  fs::path path;
  size_t layer;
};

fs::path projectRoot() { return fs::path(QV_TEST_SOURCE_DIR).parent_path(); }

bool isSource(const fs::path& path) {
  static const char* const kExtensions[] = {".h", ".hpp", ".cpp", ".cc"};
  const std::string extension = path.extension().string();
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) !=
         std::end(kExtensions);
}

bool isHeader(const fs::path& path) {
  return path.extension() == ".h" || path.extension() == ".hpp";
}

// Every source file of the layers' folders, each in the layer of its folder.
std::vector<SourceFile> sourceFiles() {
  std::vector<SourceFile> files;
  for (size_t layer = 0; layer < layers().size(); ++layer) {
    for (const char* folder : layers()[layer].folders) {
      const fs::path directory = projectRoot() / folder;
      if (!fs::is_directory(directory)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) continue;
        files.push_back({entry.path(), layer});
      }
    }
  }
  return files;
}

std::string fromRoot(const fs::path& path) {
  return path.lexically_relative(projectRoot()).string();
}

// The layer of a quoted include, by the header's file name (the tree includes by name only).
class HeaderOwners {
 public:
  explicit HeaderOwners(const std::vector<SourceFile>& files) {
    for (const SourceFile& file : files) {
      if (!isHeader(file.path)) continue;
      const std::string name = file.path.filename().string();
      const auto found = mOwners.find(name);
      if (found != mOwners.end()) {
        ambiguous.push_back(name + " in " + fromRoot(found->second.path) + " and " +
                            fromRoot(file.path));
        continue;
      }
      mOwners.emplace(name, file);
    }
  }

  // False for a header that is not the project's (a system or third-party one).
  bool layerOf(const std::string& include, size_t& layer) const {
    const std::string name = fs::path(include).filename().string();
    static const std::string kGenerated = ".pb.h";
    if (name.size() > kGenerated.size() &&
        name.compare(name.size() - kGenerated.size(), kGenerated.size(), kGenerated) == 0) {
      layer = kSchemaLayer;
      return true;
    }
    const auto found = mOwners.find(name);
    if (found == mOwners.end()) return false;
    layer = found->second.layer;
    return true;
  }

  std::vector<std::string> ambiguous;

 private:
  std::map<std::string, SourceFile> mOwners;
};

// The header a line includes, in either form ("name" or <name>); empty when it includes
// none. Only the project's headers have a layer (HeaderOwners), so <string> and the like
// are read and pass.
std::string includedName(const std::string& line) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
  std::smatch match;
  if (!std::regex_search(line, match, kInclude)) return "";
  return match[1].matched ? match[1].str() : match[2].str();
}

// What is wrong with one line of a file of `layer`: empty unless it includes a header of a
// higher layer.
std::string higherInclude(const HeaderOwners& owners, size_t layer, const std::string& line) {
  const std::string name = includedName(line);
  size_t included = 0;
  if (name.empty() || !owners.layerOf(name, included) || included <= layer) return "";
  return "includes " + name + " of the " + layers()[included].name + " layer, above its own " +
         layers()[layer].name + " layer";
}

TEST(LayersTest, TheTreeIsWhereTheTestLooks) {
  const std::vector<SourceFile> files = sourceFiles();
  // Without these the other tests would pass on an empty list.
  for (const char* expected : {"src/foundation/QVLog.h", "protocol/MSync.h",
                               "src/muc/records/QVGroup.h",
                               "src/client/callbacks/QVMultiDevicesListener.h"}) {
    EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                            [&](const SourceFile& f) { return fromRoot(f.path) == expected; }))
        << expected << " under " << projectRoot();
  }
}

TEST(LayersTest, EveryFolderOfTheSourcesBelongsToALayer) {
  // A folder no layer names would hold files whose includes nobody reads.
  std::vector<std::string> named;
  for (const Layer& layer : layers()) named.insert(named.end(), layer.folders.begin(),
                                                   layer.folders.end());
  for (const char* top : {"src", "protocol", "include"}) {
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(projectRoot() / top)) {
      if (!entry.is_directory()) continue;
      const std::string folder = fromRoot(entry.path());
      EXPECT_NE(std::find(named.begin(), named.end(), folder), named.end())
          << folder << " is in no layer";
    }
  }
}

TEST(LayersTest, EveryHeaderNameBelongsToOneFolder) {
  const HeaderOwners owners(sourceFiles());
  for (const std::string& clash : owners.ambiguous) ADD_FAILURE() << "two headers: " << clash;
}

TEST(LayersTest, NoFileIncludesAHeaderOfAHigherLayer) {
  const std::vector<SourceFile> files = sourceFiles();
  const HeaderOwners owners(files);
  for (const SourceFile& file : files) {
    std::ifstream in(file.path);
    ASSERT_TRUE(in) << fromRoot(file.path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string wrong = higherInclude(owners, file.layer, line);
      if (!wrong.empty()) ADD_FAILURE() << fromRoot(file.path) << ":" << number << " " << wrong;
    }
  }
}

// Lines of a records header: the project's headers count in both forms, others in neither.
TEST(LayersTest, IncludesOfBothFormsAreRead) {
  const HeaderOwners owners(sourceFiles());
  constexpr size_t kRecordsLayer = 3;
  ASSERT_STREQ(layers()[kRecordsLayer].name, "records");
  const struct {
    const char* line;
    bool wrong;
  } kLines[] = {
      {"#include \"QVDatabase.h\"", true},
      {"#include <QVDatabase.h>", true},
      {"  #  include   <QVChatManager.h>  // the manager", true},
      {"#include <QVLog.h>", false},
      {"#include <mucbody.pb.h>", false},
      {"#include <string>", false},
      {"#include <rapidjson/document.h>", false},
      {"#include <napi.h>", false},
      {"// #include <QVDatabase.h>", false},
  };
  for (const auto& entry : kLines) {
    EXPECT_EQ(!higherInclude(owners, kRecordsLayer, entry.line).empty(), entry.wrong) << entry.line;
  }
}

}  // namespace
}  // namespace quorvex
