// Dependencies between the folders of src/ point one way. This reads every #include of the
// program's sources (and of the device simulator, which shares nothing with them) and fails on
// each one that points the wrong way, naming the file and the line. A new folder is one row in
// kRules.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Targets: a folder of ours below src/ ("device", "preview/rtsp"), one header of ours
// ("core/sync/SyncState.h"), or a Qt module ("Qt:Widgets").
struct IncludeRule {
  const char* from;  // the including file's folder below src/ (or a folder of tests/, as "tests/sim")
  std::vector<const char*> forbidden;
  const char* except;  // the including folder that may all the same (nullptr: none)
  const char* why;
};

const std::vector<IncludeRule> kRules = {
    {"log",
     {"core", "device", "widgets", "app", "pages", "preview", "platform"},
     nullptr,
     "the log object is the ground floor: it includes nothing of ours"},
    {"core",
     {"device", "widgets", "app", "pages", "preview", "platform/search", "platform/mediaplay", "Qt:Widgets",
      "Qt:Network", "Qt:Gui"},
     nullptr,
     "core knows only the log object and Qt Core"},
    {"platform/search",
     {"device", "widgets", "app", "pages", "preview", "Qt:Widgets", "Qt:Gui"},
     nullptr,
     "the search library sits below device control and knows no window"},
    {"platform/voice",
     {"device", "widgets", "app", "pages", "preview", "platform/search", "Qt:Widgets", "Qt:Gui", "Qt:Network"},
     nullptr,
     "the voice engine includes core at most and knows no window"},
    {"platform/mediaplay",
     {"device", "widgets", "app", "pages", "preview", "platform/search", "Qt:Widgets", "Qt:Gui"},
     nullptr,
     "the playback library sits above core and knows no window, decoder or device"},
    {"device",
     {"widgets", "app", "pages", "preview", "Qt:Widgets", "Qt:Gui"},
     nullptr,
     "device control knows no window"},
    {"widgets",
     {"device", "platform/search", "app", "pages", "preview"},
     nullptr,
     "the widget kit knows no device control"},
    {"preview/player",
     {"preview/session", "preview/rtsp", "device"},
     nullptr,
     "the player knows no session, RTSP or device control"},
    {"preview/render",
     {"preview/session", "preview/rtsp", "device"},
     nullptr,
     "the renderers know no session, RTSP or device control"},
    {"app/model",
     {"Qt:Widgets", "Qt:Gui", "widgets"},
     nullptr,
     "the window's records and lists are tested without a window"},
    {"app/batches",
     {"app/Movanta.h"},
     nullptr,
     "the batches and their frame know the batch host, never the window class"},
    {"", {"app"}, "app", "only the program itself knows the main window"},
    {"", {"core/sync/SyncState.h"}, "core/sync", "the waitable state is private to core/sync"},
    {"tests/sim",
     {"core", "device", "widgets", "app", "pages", "preview", "platform"},
     nullptr,
     "the simulator shares no code with the program, so it cannot share its wire bugs"},
};

// True when path is the folder or file prefix, or lies below it.
bool within(const std::string& path, const std::string& prefix) {
  if (prefix.empty()) return true;
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  return path.size() == prefix.size() || path[prefix.size()] == '/';
}

struct Include {
  std::string file;  // the including file, as "core/threads/Thread.cpp" or "tests/sim/SimDevice.cpp"
  int line = 0;
  std::string target;  // a path below src/, or "Qt:<Module>"; empty for anything else
  std::string text;    // the line as written
};

struct Violation {
  std::string where;
  std::string message;
};

class IncludeScanner {
 public:
  IncludeScanner(fs::path srcRoot, fs::path qtIncludeRoot) : src_(std::move(srcRoot)), qt_(std::move(qtIncludeRoot)) {}

  // Every include of the C++ files below dir; names are given relative to the src/ root (or as
  // label/… for a folder outside it).
  std::vector<Include> scan(const fs::path& dir, const std::string& label) const {
    std::vector<Include> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const auto ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".c") continue;
      std::string name = fs::relative(entry.path(), dir).generic_string();
      if (!label.empty()) name = label + "/" + name;
      readFile(entry.path(), name, out);
    }
    return out;
  }

 private:
  void readFile(const fs::path& path, const std::string& name, std::vector<Include>& out) const {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::ifstream in(path);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch m;
      if (!std::regex_search(text, m, kInclude)) continue;
      Include inc;
      inc.file = name;
      inc.line = number;
      inc.text = text;
      inc.target = m[1] == "\"" ? ourTarget(path.parent_path(), m[2]) : qtTarget(m[2]);
      out.push_back(std::move(inc));
    }
  }

  // A quoted include is found beside the file first, then below src/.
  std::string ourTarget(const fs::path& dir, const std::string& spelled) const {
    const fs::path beside = dir / spelled;
    if (fs::exists(beside)) {
      const auto rel = fs::relative(fs::weakly_canonical(beside), fs::weakly_canonical(src_)).generic_string();
      if (rel.rfind("..", 0) != 0) return rel;
    }
    if (fs::exists(src_ / spelled)) return fs::path(spelled).lexically_normal().generic_string();
    return {};
  }

  // <QtWidgets/QWidget>, <QtWidgets> and <QWidget> all name the module QtWidgets.
  std::string qtTarget(const std::string& spelled) const {
    static const char* const kModules[] = {"Widgets", "Gui", "Network", "Core", "Test", "Core5Compat"};
    const auto slash = spelled.find('/');
    const std::string head = spelled.substr(0, slash);
    for (const char* module : kModules) {
      const std::string dirName = std::string("Qt") + module;
      if (head == dirName) return std::string("Qt:") + module;
    }
    if (slash != std::string::npos || spelled.empty() || spelled[0] != 'Q') return {};
    for (const char* module : kModules) {
      if (fs::exists(qt_ / (std::string("Qt") + module) / spelled)) return std::string("Qt:") + module;
    }
    return {};
  }

  fs::path src_;
  fs::path qt_;
};

std::vector<Violation> check(const std::vector<Include>& includes, const std::vector<IncludeRule>& rules) {
  std::vector<Violation> out;
  for (const auto& inc : includes) {
    if (inc.target.empty()) continue;
    for (const auto& rule : rules) {
      if (!within(inc.file, rule.from)) continue;
      if (rule.except && within(inc.file, rule.except)) continue;
      for (const char* forbidden : rule.forbidden) {
        const bool qt = std::string(forbidden).rfind("Qt:", 0) == 0;
        const bool hit = qt ? inc.target == forbidden : within(inc.target, forbidden);
        if (hit) {
          out.push_back({inc.file + ":" + std::to_string(inc.line),
                         "includes " + inc.target + " (" + rule.why + "): " + inc.text});
        }
      }
    }
  }
  return out;
}

class IncludeRulesTest : public ::testing::Test {
 protected:
  fs::path root_{MOVANTA_SOURCE_DIR};
  IncludeScanner scanner_{root_ / "src", MOVANTA_QT_INCLUDE_DIR};
};

TEST_F(IncludeRulesTest, EveryIncludeOfTheTreePointsTheRightWay) {
  auto includes = scanner_.scan(root_ / "src", "");
  const auto sim = scanner_.scan(root_ / "tests" / "sim", "tests/sim");
  // A scan that finds nothing would pass anything.
  ASSERT_GT(includes.size(), 500u);
  ASSERT_GT(sim.size(), 20u);
  includes.insert(includes.end(), sim.begin(), sim.end());

  for (const auto& v : check(includes, kRules)) ADD_FAILURE() << v.where << ": " << v.message;
}

TEST_F(IncludeRulesTest, ForbiddenIncludesOfASmallTreeAreNamed) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const fs::path src = fs::path(tmp.path().toStdString()) / "src";
  const auto write = [&](const std::string& name, const std::string& text) {
    fs::create_directories((src / name).parent_path());
    testsupport::writeFile((src / name).string(), text);
  };
  write("device/http/Api.h", "#pragma once\n");
  write("core/sync/SyncState.h", "#pragma once\n");
  write("core/threads/Pool.cpp",
        "#include \"core/sync/SyncState.h\"\n"                 // private to core/sync
        "#include \"device/http/Api.h\"\n"                     // core above device
        "#include <QtNetwork/QTcpSocket>\n"                    // Qt Network in core
        "#include <QString>\n");                               // fine
  write("core/sync/Event.cpp", "#include \"SyncState.h\"\n");  // fine: beside it, in core/sync
  write("widgets/Button.cpp", " #  include <QWidget>\n#include \"device/http/Api.h\"\n");
  write("preview/render/Renderer.cpp", "#include \"app/MainWindow.h\"\n");
  write("app/MainWindow.h", "#include \"widgets/Button.h\"\n");
  write("app/Movanta.h", "#pragma once\n");
  write("app/batches/BatchHost.h", "#pragma once\n");
  write("app/batches/Batch.cpp",
        "#include \"app/batches/BatchHost.h\"\n"  // fine: the batches' own host
        "#include \"app/Movanta.h\"\n");          // the window class

  const IncludeScanner scanner(src, MOVANTA_QT_INCLUDE_DIR);
  std::vector<std::string> found;
  for (const auto& v : check(scanner.scan(src, ""), kRules)) found.push_back(v.where);
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected = {"app/batches/Batch.cpp:2",       "core/threads/Pool.cpp:1",
                                             "core/threads/Pool.cpp:2",       "core/threads/Pool.cpp:3",
                                             "preview/render/Renderer.cpp:1", "widgets/Button.cpp:2"};
  EXPECT_EQ(found, expected);
}

}  // namespace
