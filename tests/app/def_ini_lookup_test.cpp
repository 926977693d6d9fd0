// SPDX-License-Identifier: GPL-3.0-or-later
// Which DEF.INI a run reads, whatever it does: a copy of the built program laid out as an
// installation lays it out (usr/bin beside usr/share/sim-marlu), with HOME in a temporary folder,
// run with a window on a link and with --check. Both read the same table and name the same file.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/link_peers.h"
#include "support/program_folder.h"
#include "support/program_process.h"

namespace marlu {
namespace {

using testing::ProgramProcess;

// A table whose channel 1 stands at `home`, or one cut short after its headers (`broken`).
std::string Table(int home, bool broken = false) {
  std::string ini = "header 1\r\nheader 2\r\nheader 3\r\n";
  if (broken) return ini;
  char field[3];
  std::snprintf(field, sizeof field, "%02X", home);
  for (int n = 1; n <= kChannels; ++n) {
    ini += std::string("0,-,") + (n == 1 ? field : "80") + ",0,,,,axis\r\n";
  }
  return ini;
}

class DefIniLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new QTemporaryDir();
    ASSERT_TRUE(QDir().mkpath(prefix_->filePath("usr/bin")));
    // A copy, not a link: the program finds its folder through its own resolved path.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(testing::kProgram), Program()));
    QFile::setPermissions(Program(), QFile::permissions(Program()) | QFile::ExeOwner);
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  static QString Program() { return prefix_->filePath("usr/bin/sim-marlu"); }
  static std::string At(const std::string& path) {
    return prefix_->filePath(QString::fromStdString(path)).toStdString();
  }

  void SetUp() override {
    for (const char* place : {"usr/bin/DEF.INI", "usr/share/sim-marlu/DEF.INI"}) {
      QFile::remove(QString::fromStdString(At(place)));
    }
  }

  static void Put(const std::string& path, const std::string& bytes) {
    const QString file = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  // A console without a display, the user's folders below `home` unless XDG says otherwise.
  static ProgramProcess::Environment Console(const QString& home,
                                             std::optional<QString> configHome = std::nullopt) {
    return {{"DISPLAY", std::nullopt},         {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt}, {"XDG_CONFIG_HOME", configHome},
            {"XDG_DATA_HOME", std::nullopt},   {"HOME", home}};
  }

  static QTemporaryDir* prefix_;
};

QTemporaryDir* DefIniLookup::prefix_ = nullptr;

TEST_F(DefIniLookup, EveryModeReadsTheFirstTableThereIsAndNamesIt) {
  struct Case {
    const char* name;
    bool sample;                // the installed sample
    std::optional<int> user;    // ~/.config/sim-marlu/DEF.INI (or below XDG_CONFIG_HOME)
    std::optional<int> beside;  // beside the program
    bool xdg;                   // XDG_CONFIG_HOME set
    const char* read;           // the file that must be read
  };
  // -1: a table cut short, which names the file that was read.
  const std::vector<Case> cases = {
      {"only the sample", true, {}, {}, false, "usr/share/sim-marlu/DEF.INI"},
      {"the user's before the sample", true, 0x42, {}, false, "home/.config/sim-marlu/DEF.INI"},
      {"XDG_CONFIG_HOME's", true, 0x42, {}, true, "xdg/sim-marlu/DEF.INI"},
      {"beside the program first", true, 0x42, 0x43, false, "usr/bin/DEF.INI"},
  };
  for (const Case& c : cases) {
    for (const bool broken : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (broken ? ", cut short" : ""));
      SetUp();
      QTemporaryDir home;
      const std::string config =
          (c.xdg ? home.filePath("xdg") : home.filePath(".config")).toStdString();
      const std::string read = std::string(c.read).starts_with("home/")
                                   ? home.filePath(QString::fromUtf8(c.read + 5)).toStdString()
                               : std::string(c.read).starts_with("xdg/")
                                   ? home.filePath(QString::fromUtf8(c.read)).toStdString()
                                   : At(c.read);
      if (c.sample) Put(At("usr/share/sim-marlu/DEF.INI"), Table(0x41));
      if (c.user) Put(config + "/sim-marlu/DEF.INI", Table(*c.user));
      if (c.beside) Put(At("usr/bin/DEF.INI"), Table(*c.beside));
      // The one to be read: cut short, or with a home of its own.
      const int expectHome = 0x50;
      Put(read, Table(expectHome, broken));
      const auto env =
          Console(home.path(), c.xdg ? std::optional<QString>(home.filePath("xdg")) : std::nullopt);

      ProgramProcess link({"--link", "tcp:0"}, false, {}, env, Program());
      ProgramProcess check({"--check", "calm.txt"}, false,
                           {{"calm.txt",
                             "@30A80B80C80D80E80F80G80H80I80J80K80L80M80N80O80P80Q80"
                             "R80S80T80U80V80W80X80,+00!00\r\n"}},
                           env, Program());
      if (broken) {
        EXPECT_EQ(link.Finish(), 1);
        EXPECT_EQ(check.Finish(), 2);
        const std::string named = read + ": line 4 is missing";
        EXPECT_NE(link.Err().find("sim-marlu: cannot use the channel table " + named),
                  std::string::npos)
            << link.Err();
        EXPECT_NE(check.Err().find("sim-marlu: " + named), std::string::npos) << check.Err();
        continue;
      }
      const std::string address = link.LinkAddress();
      ASSERT_FALSE(address.empty()) << link.Err();
      testing::TcpPeer peer(address);
      EXPECT_EQ(peer.Ask("\n").substr(0, 3), "A50") << "channel 1 from " << read;
      ASSERT_TRUE(link.WaitSignalsWatched());
      link.Signal(SIGTERM);
      EXPECT_EQ(link.Finish(), 0) << link.Err();
      const int checked = check.Finish();
      EXPECT_TRUE(checked == 0 || checked == 1) << checked << check.Err();
      EXPECT_NE(check.Out().find("calm.txt: "), std::string::npos) << check.Out();
    }
  }
}

TEST_F(DefIniLookup, NoTableIsNamedOnceInEnglish) {
  // No sample beside it: the program's writable folder is the only place.
  QTemporaryDir home;
  const auto env = Console(home.path());
  ProgramProcess link({"--link", "tcp:0"}, false, {}, env, Program());
  ProgramProcess check({"--check", "calm.txt"}, false, {}, env, Program());
  EXPECT_EQ(link.Finish(), 1);
  EXPECT_EQ(check.Finish(), 2);
  for (ProgramProcess* p : {&link, &check}) {
    const std::string err = p->Err();
    EXPECT_NE(err.find(At("usr/bin/DEF.INI")), std::string::npos) << err;
    EXPECT_EQ(err.find("エラー"), std::string::npos)
        << "no Japanese on the standard error: " << err;
    EXPECT_EQ(err.find("DEF.INI"), err.rfind("DEF.INI")) << "said once: " << err;
  }
}

}  // namespace
}  // namespace marlu
