// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a Debian user gets it: installed by `cmake --install` into a temporary DESTDIR,
// and packaged by CPack and unpacked with dpkg-deb -x into another; each installed program runs
// from there headless, with HOME in a temporary folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "shell/file_places.h"
#include "support/build_paths.h"
#include "support/link_peers.h"
#include "support/program_folder.h"

namespace marlu {
namespace {

using testing::ProgramProcess;

// Installing and packaging take a while on a loaded machine; only a hang reaches this.
constexpr int kToolMs = 600000;

// Runs a tool to its end; its output, or the reason it failed in `error`.
bool RunTool(const QString& program, const QStringList& args, std::string& output,
             const QStringList& env = {}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const QString& pair : env) e.insert(pair.section('=', 0, 0), pair.section('=', 1));
  p.setProcessEnvironment(e);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  const bool ran = p.waitForFinished(kToolMs);
  output = p.readAll().toStdString();
  return ran && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::string Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(unreadable)");
}

// The environment of a console without a display, with the user's folders below `home`.
ProgramProcess::Environment Console(const QString& home) {
  return {{"DISPLAY", std::nullopt},         {"WAYLAND_DISPLAY", std::nullopt},
          {"QT_QPA_PLATFORM", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt},
          {"XDG_DATA_HOME", std::nullopt},   {"HOME", home}};
}

// HOME set to a temporary folder and the XDG variables out, for as long as it lives: the
// per-user folders of this process are then below it.
class TemporaryHome {
 public:
  explicit TemporaryHome(const QString& home) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      qunsetenv(name);
    }
    qputenv("HOME", QFile::encodeName(home));
  }
  ~TemporaryHome() {
    for (const Saved& s : saved_) {
      if (s.set) {
        qputenv(s.name, s.value);
      } else {
        qunsetenv(s.name);
      }
    }
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool set;
  };
  std::vector<Saved> saved_;
};

TEST(Installed, InstallAndPackageGiveAProgramThatRunsFromWhereItLands) {
  std::string output;
  if (!RunTool("dpkg-deb", {"--version"}, output)) GTEST_SKIP() << "no dpkg-deb here";
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString build = QString::fromUtf8(testing::kBuildDir);
  const QString destdir = tmp.filePath("destdir");
  {
    // A tree where only the program was built installs nothing rather than half: a file made at
    // build time is missing for a moment.
    const QString made = build + "/debian/changelog.gz";
    ASSERT_TRUE(QFile::rename(made, made + ".aside"));
    const bool installed = RunTool("cmake", {"--install", build, "--prefix", "/usr"}, output,
                                   {"DESTDIR=" + tmp.filePath("half")});
    ASSERT_TRUE(QFile::rename(made + ".aside", made));
    EXPECT_FALSE(installed);
    EXPECT_NE(output.find("has not been built"), std::string::npos) << output;
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("half"))) << "nothing copied";
  }
  ASSERT_TRUE(
      RunTool("cmake", {"--install", build, "--prefix", "/usr"}, output, {"DESTDIR=" + destdir}))
      << output;
  ASSERT_TRUE(RunTool(
      "cpack", {"--config", build + "/CPackConfig.cmake", "-B", tmp.filePath("cpack")}, output))
      << output;
  const QStringList debs = QDir(tmp.filePath("cpack")).entryList({"*.deb"}, QDir::Files);
  ASSERT_EQ(debs.size(), 1) << output;
  const QString deb = tmp.filePath("cpack/" + debs[0]);
  const QString unpacked = tmp.filePath("deb");
  ASSERT_TRUE(RunTool("dpkg-deb", {"-x", deb, unpacked}, output)) << output;

  // Debian's own checks find nothing to mend (their notes aside).
  if (RunTool("lintian", {"--version"}, output)) {
    EXPECT_TRUE(RunTool("lintian", {"--fail-on", "error,warning", deb}, output)) << output;
  }

  // What dpkg-shlibdeps found the program to need.
  ASSERT_TRUE(RunTool("dpkg-deb", {"-f", deb, "Depends"}, output)) << output;
  for (const char* package : {"libqt6widgets6", "libqt6serialport6", "libqt6network6", "libc6"}) {
    EXPECT_NE(output.find(package), std::string::npos) << package << " in " << output;
  }

  const QString source = QString::fromUtf8(testing::kSourceDir);
  for (const QString& root : {destdir, unpacked}) {
    SCOPED_TRACE(root.toStdString());
    auto at = [&](const QString& path) { return root + "/usr/" + path; };
    EXPECT_TRUE(QFileInfo(at("bin/sim-marlu")).isExecutable());
    EXPECT_EQ(Bytes(at("share/sim-marlu/DEF.INI")), Bytes(source + "/data/DEF.INI"));
    EXPECT_EQ(Bytes(at("share/doc/sim-marlu/LICENSE")), Bytes(source + "/LICENSE"));
    EXPECT_TRUE(QFileInfo::exists(at("share/doc/sim-marlu/copyright")));
    EXPECT_EQ(Bytes(at("share/doc/sim-marlu/examples/robot.toml")),
              Bytes(source + "/data/robot.toml"));
    const std::string desktop = Bytes(at("share/applications/sim-marlu.desktop"));
    EXPECT_NE(desktop.find("\nExec=sim-marlu\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=sim-marlu\n"), std::string::npos) << desktop;
    EXPECT_EQ(Bytes(at("share/icons/hicolor/scalable/apps/sim-marlu.svg")),
              Bytes(source + "/data/icons/sim-marlu.svg"));
    const QImage png(at("share/icons/hicolor/256x256/apps/sim-marlu.png"));
    EXPECT_EQ(png.size(), QSize(256, 256));
    // The manual page, compressed, says what --help says and what a reader looks for besides.
    std::string man;
    ASSERT_TRUE(RunTool("gzip", {"-dc", at("share/man/man1/sim-marlu.1.gz")}, man)) << man;
    EXPECT_EQ(man.rfind(".TH SIM-MARLU 1", 0), 0u) << man.substr(0, 200);
    for (const char* option : {"\\-\\-link", "\\-\\-def\\-ini", "\\-\\-record", "\\-\\-version",
                               "\\-\\-check", "\\-\\-json", "\\-\\-repeats"}) {
      EXPECT_NE(man.find(std::string("\\fB") + option), std::string::npos) << option;
    }
    for (const char* section : {".SH SYNOPSIS", ".SH THE LINE PROTOCOL", ".SH EXIT STATUS",
                                ".SH FILES", ".SH EXAMPLES", ".SH SEE ALSO"}) {
      EXPECT_NE(man.find(section), std::string::npos) << section;
    }
    // The project's changelog, as Debian reads it.
    std::string changelog;
    ASSERT_TRUE(RunTool("gzip", {"-dc", at("share/doc/sim-marlu/changelog.gz")}, changelog));
    EXPECT_EQ(changelog.rfind("sim-marlu (" MARLU_VERSION ") ", 0), 0u) << changelog;
    EXPECT_TRUE(QFileInfo::exists(at("share/bash-completion/completions/sim-marlu")));
    EXPECT_TRUE(QFileInfo::exists(at("share/zsh/vendor-completions/_sim-marlu")));

    // Run from there on a console: it finds the installed sample and answers on its link.
    QTemporaryDir home;
    ProgramProcess p({"--link", "tcp:0"}, false, {}, Console(home.path()), at("bin/sim-marlu"));
    const std::string address = p.LinkAddress();
    ASSERT_FALSE(address.empty()) << p.Err();
    testing::TcpPeer peer(address);
    EXPECT_EQ(peer.Ask("\n"), testing::Standing(0x80));
    ASSERT_TRUE(p.WaitSignalsWatched());
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Finish(), 0) << p.Err();

    // The window of a program installed there saves a pose in the per-user data folder.
    TemporaryHome user(home.path());
    testing::RecordingToolkit toolkit;
    Form1 form(toolkit, at("bin").toStdString());
    form.SetPlaces(UserFilePlaces(at("bin").toStdString()));
    ASSERT_TRUE(form.Form_Load());
    form.FileN->setText(QStringLiteral("pose"));
    form.SaveP->click();
    const QString saved = home.filePath(".local/share/sim-marlu/pose.txt");
    EXPECT_EQ(Bytes(saved).size(), 84u) << saved.toStdString();
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_NE(toolkit.messages[0].find(home.filePath(".local/share/sim-marlu").toStdString()),
              std::string::npos)
        << toolkit.messages[0];
    EXPECT_FALSE(QFileInfo::exists(at("bin/pose.txt")));
  }
}

}  // namespace
}  // namespace marlu
