// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/before_gui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <utility>

#include "app/print.h"

namespace marlu {
namespace {

// The options QGuiApplication and QApplication take out of the command line, the ones that are
// followed by a value marked. Either may be written with one dash or two.
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"display", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"qdevicepixelratio", true},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    {"nograb", false},
    {"dograb", false},
};

// The option's name without its dashes; empty when `arg` is no option.
QString OptionName(const QString& arg) {
  if (!arg.startsWith('-') || arg.size() < 2) return {};
  return arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
}

const QtOption* FindQtOption(const QString& arg) {
  const QString name = OptionName(arg);
  for (const QtOption& option : kQtOptions) {
    if (name == QLatin1String(option.name)) return &option;
  }
  // These carry their value after "=" as well: -style=fusion, -qmljsdebugger=port:1234.
  static constexpr QtOption kWithValue{"", false};
  for (const char* prefix : {"style=", "stylesheet=", "qmljsdebugger="}) {
    if (name.startsWith(QLatin1String(prefix))) return &kWithValue;
  }
  return nullptr;
}

}  // namespace

GuiChoice ChooseGui(const Options& options, const Session& session) {
  GuiChoice choice;
  if (!session.platform.empty() || session.display) return choice;
  if (!options.link.empty()) {
    choice.platform = "offscreen";
    choice.note =
        "sim-marlu: no display (DISPLAY and WAYLAND_DISPLAY are not set): running without a "
        "window, on Qt's offscreen platform\n";
    return choice;
  }
  choice.exitStatus = kUsageError;
  choice.note =
      "sim-marlu: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
      "give --link ENDPOINT to run without a window, or set QT_QPA_PLATFORM=offscreen\n";
  return choice;
}

Session CurrentSession(const QStringList& arguments) {
  Session session;
  session.platform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  session.display =
      !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  // Windows and macOS always have their window system.
  session.display = true;
#endif
  for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
    const QString name = OptionName(arguments[i]);
    if (name == QLatin1String("platform")) session.platform = arguments[i + 1].toStdString();
    if (name == QLatin1String("display")) session.display = true;
  }
  return session;
}

QStringList WithoutQtOptions(const QStringList& arguments) {
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QtOption* option = i == 0 ? nullptr : FindQtOption(arguments[i]);
    if (option == nullptr) {
      kept.append(arguments[i]);
      continue;
    }
    // Qt takes a following value only where there is one.
    if (option->takesValue && i + 1 < arguments.size()) ++i;
  }
  return kept;
}

GuiArguments::GuiArguments(int argc, char** argv, const std::string& platform) {
  for (int i = 0; i < argc; ++i) strings_.emplace_back(argv[i]);
  if (!platform.empty()) {
    strings_.emplace_back("-platform");
    strings_.push_back(platform);
  }
  for (std::string& s : strings_) pointers_.push_back(s.data());
  argc_ = static_cast<int>(strings_.size());
  pointers_.push_back(nullptr);
}

BeforeGui PrepareGui(int argc, char** argv) {
  // A copy: the application may take arguments out of the vector it is given.
  GuiArguments copy(argc, argv, {});
  const QCoreApplication core(copy.Argc(), copy.Argv());
  const QStringList arguments = QCoreApplication::arguments();
  const CommandLine commandLine = ReadCommandLine(WithoutQtOptions(arguments));
  if (commandLine.exitStatus >= 0) {
    Print(stdout, commandLine.out);
    Print(stderr, commandLine.err);
    return {commandLine.exitStatus, {}, {}};
  }
  const GuiChoice choice = ChooseGui(commandLine.options, CurrentSession(arguments));
  Print(stderr, choice.note);
  return {choice.exitStatus, choice.platform, commandLine.options};
}

std::unique_ptr<QTemporaryDir> EnsureRuntimeFolder() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return nullptr;
  // QTemporaryDir makes its folder readable and writable by its owner only, as Qt requires.
  auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                QStringLiteral("/sim-marlu-runtime-XXXXXX"));
  if (!folder->isValid()) return nullptr;
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
  return folder;
#else
  return nullptr;
#endif
}

}  // namespace marlu
