// SPDX-License-Identifier: GPL-3.0-or-later
// The program started as a process, as a controlling program's test starts it: the command line,
// start-up failures and their exit status, and a run without arguments.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTcpServer>
#include <string>
#include <vector>

#include "support/link_peers.h"

namespace marlu {
namespace {

using testing::ProgramProcess;
using testing::Standing;
using testing::TcpPeer;

TEST(Program, UsageErrorsEndWithStatus2BeforeStartUp) {
  const std::vector<QStringList> cases = {
      {"--bogus"},       {"--link"},         {"--link", "COM12"}, {"--link", "tcp:x"},
      {"--link", "tty"}, {"stray-argument"}, {"--log"},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    // The channel table named here does not exist: start-up would end with status 1 on it.
    ProgramProcess p(QStringList{"--def-ini", "/nonexistent/DEF.INI"} + args, false);
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(p.Finish(), 2);
    EXPECT_EQ(p.Out(), "");
    // One line that stays in sight, pointing to the help.
    EXPECT_EQ(p.Err().rfind("sim-marlu: ", 0), 0u) << p.Err();
    EXPECT_TRUE(p.Err().ends_with(" (see sim-marlu --help)\n")) << p.Err();
    EXPECT_EQ(p.Err().find('\n'), p.Err().size() - 1) << p.Err();
    EXPECT_EQ(p.Err().find("DEF.INI"), std::string::npos) << "start-up never ran";
  }
}

TEST(Program, HelpAndVersion) {
  ProgramProcess help({"--help"});
  EXPECT_EQ(help.Finish(), 0);
  EXPECT_NE(help.Out().find("--link <ENDPOINT>"), std::string::npos) << help.Out();
  ProgramProcess version({"--version"});
  EXPECT_EQ(version.Finish(), 0);
  EXPECT_EQ(version.Out(), std::string("Sim-Marlu ") + MARLU_VERSION + "\n");
}

TEST(Program, StartFailuresEndWithStatus1AndSayWhy) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  const QString busy = QStringLiteral("tcp:127.0.0.1:%1").arg(holder.serverPort());
  testing::ProgramFolder elsewhere;
  elsewhere.Write("not-a-link", "keep me");
  const QString file = QString::fromStdString(elsewhere.File("not-a-link"));
  struct Case {
    QStringList args;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {{"--link", busy}, {"cannot open the link on " + busy.toStdString(), "in use"}},
      {{"--link", "/nonexistent/ttyUSB9"}, {"cannot open the link on /nonexistent/ttyUSB9"}},
      {{"--link", "pty:" + file}, {"not a symbolic link"}},
      {{"--link", "pty:/nonexistent/robot"}, {"/nonexistent/robot"}},
      {{"--log", "/nonexistent/run.log"}, {"cannot write the transcript", "/nonexistent/run.log"}},
      // The table read is named in English, as for the other errors.
      {{"--def-ini", "/nonexistent/DEF.INI"},
       {"sim-marlu: cannot use the channel table /nonexistent/DEF.INI: no such file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ProgramProcess p(c.args);
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(p.Finish(), 1);
    EXPECT_EQ(p.Out(), "") << "no link line";
    for (const std::string& says : c.says) {
      EXPECT_NE(p.Err().find(says), std::string::npos) << says << " in\n" << p.Err();
    }
    // Said once, in English: the window's Japanese box has no place on the standard error.
    EXPECT_EQ(p.Err().find("エラー"), std::string::npos) << p.Err();
  }
  EXPECT_EQ(elsewhere.Read("not-a-link"), "keep me");
}

TEST(Program, WithoutArgumentsItRunsSilentlyUntilASignal) {
  ProgramProcess p({}, false);
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  EXPECT_EQ(p.Out(), "");
}

TEST(Program, TheChannelTableNamedOnTheCommandLineIsTheOneRead) {
  // Every channel at home 0x40; the program's own folder has the sample (0x80).
  std::string ini = "header 1\r\nheader 2\r\nheader 3\r\n";
  for (int n = 1; n <= kChannels; ++n) ini += "0,-,40,0,,,,axis " + std::to_string(n) + "\r\n";
  // A relative path is taken from where the program was started (the test's folder).
  ProgramProcess p({"--def-ini", "robot.ini", "--link", "tcp:0"}, false, {{"robot.ini", ini}});
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  TcpPeer peer(address);
  EXPECT_EQ(peer.Ask("\n"), Standing(0x40));
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
}

}  // namespace
}  // namespace marlu
