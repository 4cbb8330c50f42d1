#pragma once

#include <functional>
#include <string>

namespace zyr {
class IniFile;
}

// The program's start-up, in its fixed order: crash reports, log, profiles, the single-instance
// test, the language, the look, the main window and the event loop.

// Settings of section "CONFIG" of app.ini read at start.
struct StartSettings {
  std::string appId = "Movanta";
  std::string resourceFolder;
  int languageId = -1;
  std::string languageFile;

  static StartSettings fromProfile(const zyr::IniFile& profile);
};

// Folders of the crash reports and the log; %LOCALAPPDATA% is the XDG data folder.
inline constexpr const char* kCrashDumpFolder = "%LOCALAPPDATA%\\ZYR\\Movanta Dump\\";
inline constexpr const char* kLogFolder = "%LOCALAPPDATA%\\ZYR\\Movanta Log\\";

// main()'s body: the event loop's exit code, or -1 when another instance runs.
int runMovanta(int argc, char** argv);

// With the application object made: takes the application id, loads the language and names
// the application. When another program holds the id: the warning, then -1. Otherwise the
// result of body, run while the id is held. GUI thread.
int startInstance(const StartSettings& settings, const std::function<int()>& body);

// The steps after the application object exists and the language is loaded, up to the window:
// the version line, the look, the plug-in path and the meta types. GUI thread.
void configureApplication();

// The warning a second start shows; returns when it is closed. GUI thread.
void warnAlreadyRunning();
