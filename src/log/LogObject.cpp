#include "log/LogObject.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr std::size_t kMaxFileBytes = 10 * 1024 * 1024;
constexpr std::size_t kRotatedFiles = 3;
constexpr int kRunsKept = 20;
constexpr const char* kFilePrefix = "Movanta_";

std::string localAppDataFolder() {
  if (const char* value = std::getenv("LOCALAPPDATA"); value && *value) return value;
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The log names every device with its MAC, addresses and model: like the user profile, the folder
// and its files are the owner's only.
constexpr auto kFolderMode = std::filesystem::perms::owner_all;
constexpr auto kFileMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr mode_t kFileModeBits = S_IRUSR | S_IWUSR;

bool isRunFile(const std::string& name) {
  return name.rfind(kFilePrefix, 0) == 0 && name.find(".log") != std::string::npos;
}

// Older runs are removed so that the folder does not grow without bound; those kept, left by an
// earlier version readable by others, become private.
void removeOldRuns(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> runs;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!isRunFile(name)) continue;
    if (entry.is_regular_file(ec) && !entry.is_symlink(ec))
      std::filesystem::permissions(entry.path(), kFileMode, std::filesystem::perm_options::replace, ec);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0) runs.push_back(entry.path());
  }
  if (runs.size() <= static_cast<std::size_t>(kRunsKept)) return;
  std::sort(runs.begin(), runs.end());
  for (std::size_t i = 0; i + kRunsKept < runs.size(); ++i) std::filesystem::remove(runs[i], ec);
}

}  // namespace

LogObject::LogObject() {
  const char* echo = std::getenv("MOVANTA_LOG_STDERR");
  echoToStderr_ = echo && *echo && std::strcmp(echo, "0") != 0;
}

LogObject::~LogObject() {
  std::thread flusher;
  {
    std::lock_guard<std::mutex> guard(flusherMutex_);
    flusherStopping_ = true;
    flusher = std::move(flusher_);
  }
  flusherWake_.notify_all();
  if (flusher.joinable()) flusher.join();
  flush();
}

void LogObject::startPeriodicFlush() {
  std::lock_guard<std::mutex> guard(flusherMutex_);
  if (flusher_.joinable() || flusherStopping_) return;
  flusher_ = std::thread([this] { periodicFlushLoop(); });
}

void LogObject::periodicFlushLoop() {
  std::unique_lock<std::mutex> lock(flusherMutex_);
  while (!flusherWake_.wait_for(lock, kFlushPeriod, [this] { return flusherStopping_; })) {
    lock.unlock();
    flush();
    lock.lock();
  }
}

std::string LogObject::expandFolder(const std::string& folder) {
  std::string out;
  for (std::size_t i = 0; i < folder.size();) {
    if (folder[i] == '%') {
      const std::size_t end = folder.find('%', i + 1);
      if (end != std::string::npos && end > i + 1) {
        const std::string name = folder.substr(i + 1, end - i - 1);
        if (name == "LOCALAPPDATA" || name == "APPDATA") {
          out += localAppDataFolder();
          i = end + 1;
          continue;
        }
        if (const char* value = std::getenv(name.c_str())) {
          out += value;
          i = end + 1;
          continue;
        }
      }
    }
    out += folder[i] == '\\' ? '/' : folder[i];
    ++i;
  }
  return out;
}

bool LogObject::setLogFolder(const std::string& folder) {
  const std::string expanded = expandFolder(folder);
  std::error_code ec;
  std::filesystem::create_directories(expanded, ec);
  if (!std::filesystem::is_directory(expanded)) return false;
  std::filesystem::permissions(expanded, kFolderMode, std::filesystem::perm_options::replace, ec);
  if (ec) std::fprintf(stderr, "log: cannot make %s private: %s\n", expanded.c_str(), ec.message().c_str());
  removeOldRuns(expanded);

  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
  const std::string file = (std::filesystem::path(expanded) / (std::string(kFilePrefix) + stamp.toStdString() + "_" +
                                                               std::to_string(::getpid()) + ".log"))
                               .string();
  std::shared_ptr<spdlog::logger> logger;
  try {
    spdlog::file_event_handlers handlers;
    // Every file the sink opens, the rotated ones included, is made private before a line goes in.
    handlers.after_open = [](const spdlog::filename_t&, std::FILE* opened) {
      if (opened) ::fchmod(::fileno(opened), kFileModeBits);
    };
    auto sink =
        std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file, kMaxFileBytes, kRotatedFiles, false, handlers);
    logger = std::make_shared<spdlog::logger>("movanta", std::move(sink));
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
    logger->set_level(spdlog::level::trace);
    // A failure is on disk at once, whatever happens to the process next.
    logger->flush_on(spdlog::level::err);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "log: cannot open %s: %s\n", file.c_str(), e.what());
    return false;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  logger_ = std::move(logger);
  folder_ = expanded;
  file_ = file;
  startPeriodicFlush();
  return true;
}

std::string LogObject::logFolder() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return folder_;
}

std::string LogObject::logFile() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return file_;
}

void LogObject::setListener(Listener listener) {
  // Waits for a call of the old listener under way, so that its owner may go once this returns.
  std::lock_guard<std::recursive_mutex> calling(listenerMutex_);
  std::lock_guard<std::mutex> guard(mutex_);
  listener_ = std::move(listener);
}

void LogObject::flush() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (logger_) logger_->flush();
}

std::string LogObject::functionName(const char* prettyFunction) {
  if (!prettyFunction) return {};
  const std::string_view text(prettyFunction);
  // The parameter list is the first "(" outside template brackets, not part of "operator()".
  int depth = 0;
  std::size_t open = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<')
      ++depth;
    else if (c == '>' && depth > 0)
      --depth;
    else if (c == '(' && depth == 0) {
      if (i >= 8 && text.substr(i - 8, 8) == "operator" && i + 1 < text.size() && text[i + 1] == ')') {
        i += 1;
        continue;
      }
      open = i;
      break;
    }
  }
  // The name starts after the last blank outside brackets (return type and qualifiers end there).
  std::size_t start = 0;
  depth = 0;
  for (std::size_t i = open; i-- > 0;) {
    const char c = text[i];
    if (c == '>')
      ++depth;
    else if (c == '<' && depth > 0)
      --depth;
    else if (c == ' ' && depth == 0) {
      start = i + 1;
      break;
    }
  }
  const std::string_view qualified = text.substr(start, open - start);
  // Keep the last two scopes: "zyr::Foo::bar" -> "Foo::bar".
  std::vector<std::size_t> seps;
  depth = 0;
  for (std::size_t i = 0; i + 1 < qualified.size(); ++i) {
    const char c = qualified[i];
    if (c == '<')
      ++depth;
    else if (c == '>' && depth > 0)
      --depth;
    else if (c == ':' && qualified[i + 1] == ':' && depth == 0) {
      seps.push_back(i);
      ++i;
    }
  }
  if (seps.size() >= 2) return std::string(qualified.substr(seps[seps.size() - 2] + 2));
  return std::string(qualified);
}

void LogObject::write(const char* file, int line, int level, const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  writeV(file, line, level, function, format, args);
  va_end(args);
}

void LogObject::writeV(const char* file, int line, int level, const char* function, const char* format, va_list args) {
  if (!admits(level) || !format) return;
  // Most records fit the stack buffer, so they are formatted once.
  char stackBuffer[1024];
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0 && static_cast<std::size_t>(length) < sizeof stackBuffer) {
    text.assign(stackBuffer, static_cast<std::size_t>(length));
  } else if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
  }
  std::string record = "L" + std::to_string(level) + " " + baseName(file ? file : "") + ":" + std::to_string(line) +
                       " " + functionName(function) + ": " + text;

  std::shared_ptr<spdlog::logger> logger;
  Listener listener;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    logger = logger_;
    listener = listener_;
  }
  if (logger) logger->log(level >= 2 ? spdlog::level::err : spdlog::level::info, record);
  if (echoToStderr_) std::fprintf(stderr, "%s\n", record.c_str());
  if (listener) {
    std::lock_guard<std::recursive_mutex> calling(listenerMutex_);
    // The listener may have been replaced while this line was written.
    Listener current;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      current = listener_;
    }
    if (current) current(level, record);
  }
}

LogObject* GetLogInstance() {
  static LogObject instance;
  return &instance;
}
