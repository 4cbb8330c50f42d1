#include "app/start/ProgramStart.h"

#include <unistd.h>

#include <QApplication>
#include <QMetaType>

#include "app/Movanta.h"
#include "app/start/SingleInstance.h"
#include "core/system/BuildInfo.h"
#include "core/system/CrashDump.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "log/LogObject.h"
#include "widgets/style/Skin.h"
#include "widgets/dialogs/CMessageDlg.h"
#include "widgets/dialogs/MessageBoxes.h"

namespace {

constexpr const char* kConfigSection = "CONFIG";

QString text(const char* key) { return zyr::Language::instance().text(key); }

// Aliases the old interfaces name their integer types by; queued signals look them up by name.
void registerIntegerAliases() {
  qRegisterMetaType<quint16>("tuint16");
  qRegisterMetaType<qint16>("tint16");
  qRegisterMetaType<quint32>("tuint32");
  qRegisterMetaType<qint32>("tint32");
  qRegisterMetaType<quint64>("tuint64");
  qRegisterMetaType<qint64>("tint64");
  qRegisterMetaType<quintptr>("tuint_ptr");
  qRegisterMetaType<qintptr>("tint_ptr");
}

}  // namespace

StartSettings StartSettings::fromProfile(const zyr::IniFile& profile) {
  StartSettings s;
  s.appId = profile.readStringA("AppId", s.appId, kConfigSection);
  if (s.appId.empty()) s.appId = StartSettings().appId;
  s.resourceFolder = profile.readStringA("ResourceFolder", s.resourceFolder, kConfigSection);
  s.languageId = profile.readInt("LanguageId", s.languageId, kConfigSection);
  s.languageFile = profile.readStringA("LanguageFile", s.languageFile, kConfigSection);
  return s;
}

void warnAlreadyRunning() {
  const QString name = text("IDCS_TOOL_NAME");
  const QString message = text("IDS_TOOL_RUNNING").arg(name);
  if (Movanta::hasMessageSink()) {
    Movanta::showMessage(nullptr, QLatin1String(kWarningIconPath), name, message);
    return;
  }
  messageBoxWarning(nullptr, name, message, QMessageBox::Ok);
}

void configureApplication() {
  LogObject* log = GetLogInstance();
  if (log->admits(1)) {
    const zyr::Language& language = zyr::Language::instance();
    ZYR_LOG(1, "version: %s(%s %s), resourceDir: %s, languageId: 0x%04x, pid: %d",
            zyr::programVersion().toUtf8().constData(), zyr::buildDate().toUtf8().constData(),
            zyr::buildTime().toUtf8().constData(), language.resourceFolder().toUtf8().constData(),
            static_cast<unsigned>(language.languageId()), static_cast<int>(::getpid()));
  }
  // Qt 6 reads and writes UTF-8 throughout, so there are no codecs to set.
  zyr::applySkin(*qApp);
  QApplication::setQuitOnLastWindowClosed(true);
  // Plug-ins shipped beside the program.
  QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
  registerIntegerAliases();
}

int startInstance(const StartSettings& settings, const std::function<int()>& body) {
  SingleInstance instance(QString::fromLatin1(settings.appId.c_str()));
  zyr::Language::instance().load(settings.languageId, QString::fromLatin1(settings.resourceFolder.c_str()),
                                 QString::fromLatin1(settings.languageFile.c_str()));
  QApplication::setApplicationName(text("IDCS_TOOL_NAME"));
  if (!instance.tryAcquire()) {
    zyr::initSkinResources();
    warnAlreadyRunning();
    return -1;
  }
  return body ? body() : 0;
}

int runMovanta(int argc, char** argv) {
  zyr::installCrashDump(std::string(), kCrashDumpFolder);
  GetLogInstance()->setLogFolder(kLogFolder);
  zyr::setAppIniFile(L"app.ini");
  const StartSettings settings = StartSettings::fromProfile(zyr::appIniFile());

  QApplication app(argc, argv);
  const int result = startInstance(settings, [] {
    configureApplication();
    Movanta window;
    window.show();
    const int loop = QApplication::exec();
    ZYR_LOG(1, "pid: %d, app exit %d", static_cast<int>(::getpid()), loop);
    return loop;
  });
  GetLogInstance()->flush();
  return result;
}
