// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does before it connects to a window system: the platform a session without a
// display gets, Qt's own options set apart from the program's, and the program started with no
// display at all.
#include "app/before_gui.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "support/link_peers.h"

namespace marlu {
namespace {

using testing::ProgramProcess;

// Each case gives the link option, a Session, the expected exit status (-1 lets the run go on),
// the expected platform and whether a note is expected. The Session's first value is a platform
// already named and the second says whether a display is present, as in the CurrentSession test.
// Only a session with neither changes anything: a link run is given "offscreen" and a note, and a
// window run ends with kUsageError and a note.
TEST(ChooseGui, PlatformFollowsTheSessionAndTheNeedForAWindow) {
  struct Case {
    const char* name;
    std::string link;
    Session session;
    int exitStatus;
    std::string platform;
    bool says;
  };
  const std::vector<Case> cases = {
      {"window on a display", "", {"", true}, -1, "", false},
      {"link on a display", "tcp:0", {"", true}, -1, "", false},
      {"window, platform chosen", "", {"offscreen", false}, -1, "", false},
      {"link, platform chosen", "pty", {"xcb", false}, -1, "", false},
      {"link without a display", "pty", {"", false}, -1, "offscreen", true},
      {"window without a display", "", {"", false}, kUsageError, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.link = c.link;
    const GuiChoice choice = ChooseGui(options, c.session);
    EXPECT_EQ(choice.exitStatus, c.exitStatus);
    EXPECT_EQ(choice.platform, c.platform);
    if (c.says) {
      // One line, which names what is missing.
      ASSERT_FALSE(choice.note.empty());
      // The first newline must be the last character, so the note is exactly one line that ends in
      // a newline. For example, for a 20-character note, find returns 19.
      EXPECT_EQ(choice.note.find('\n'), choice.note.size() - 1) << choice.note;
      EXPECT_NE(choice.note.find("DISPLAY"), std::string::npos) << choice.note;
    } else {
      EXPECT_EQ(choice.note, "");
    }
  }
}

// Qt's options are dropped together with the value that follows them, whether that value is
// separate or joined with '='. The program's own options, known or not, are kept for the program
// to read or reject. A trailing "-platform" with no value is dropped on its own.
TEST(WithoutQtOptions, LeavesWhatTheProgramReads) {
  struct Case {
    QStringList in;
    QStringList out;
  };
  const std::vector<Case> cases = {
      {{"prog", "--link", "pty"}, {"prog", "--link", "pty"}},
      {{"prog", "-platform", "offscreen", "--link", "pty"}, {"prog", "--link", "pty"}},
      {{"prog", "--platform", "offscreen"}, {"prog"}},
      {{"prog", "-style=fusion", "-reverse", "--version"}, {"prog", "--version"}},
      {{"prog", "-style", "fusion", "-display", ":1", "-qwindowtitle", "x"}, {"prog"}},
      // A value that looks like an option is still the option's value.
      {{"prog", "-platform", "--help"}, {"prog"}},
      {{"prog", "--bogus", "-platform"}, {"prog", "--bogus"}},
      {{"prog", "--log", "run.log", "--def-ini", "robot.ini"},
       {"prog", "--log", "run.log", "--def-ini", "robot.ini"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.join(' ').toStdString());
    EXPECT_EQ(WithoutQtOptions(c.in), c.out);
  }
}

// A platform named on the command line is taken as chosen, and any --display option counts as a
// display being present.
TEST(CurrentSession, PlatformAndDisplayFromTheCommandLine) {
  const Session chosen = CurrentSession({"prog", "-platform", "minimal"});
  EXPECT_EQ(chosen.platform, "minimal");
  EXPECT_TRUE(CurrentSession({"prog", "--display", ":3"}).display);
}

TEST(GuiArguments, AddThePlatformAndEndInANull) {
  std::string prog = "prog";
  std::string link = "--link";
  std::string pty = "pty";
  // The argv entries point into the std::string buffers above, so those strings must outlive both
  // GuiArguments.
  char* argv[] = {prog.data(), link.data(), pty.data(), nullptr};
  GuiArguments plain(3, argv, "");
  ASSERT_EQ(plain.Argc(), 3);
  EXPECT_STREQ(plain.Argv()[2], "pty");
  EXPECT_EQ(plain.Argv()[3], nullptr);
  // A non-empty platform appends "-platform" and its value after the given arguments, so Argc goes
  // from 3 to 5. Argv()[Argc()] stays nullptr, as argv requires.
  GuiArguments offscreen(3, argv, "offscreen");
  ASSERT_EQ(offscreen.Argc(), 5);
  EXPECT_STREQ(offscreen.Argv()[3], "-platform");
  EXPECT_STREQ(offscreen.Argv()[4], "offscreen");
  EXPECT_EQ(offscreen.Argv()[5], nullptr);
}

// The program as started from a console with no display: no DISPLAY, WAYLAND_DISPLAY,
// QT_QPA_PLATFORM nor XDG_RUNTIME_DIR, and a temporary folder of its own to see what it leaves.
class NoDisplay : public ::testing::Test {
 protected:
  ProgramProcess::Environment Environment() const {
    // TMPDIR points at tmp_, so anything the program leaves in its temporary folder shows up in
    // LeftInTmp.
    return {{"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"XDG_RUNTIME_DIR", std::nullopt},
            {"TMPDIR", tmp_.path()}};
  }
  QStringList LeftInTmp() const {
    // Hidden counts dot-files that are left behind. NoDotAndDotDot keeps "." and ".." from making
    // an empty folder look used.
    return QDir(tmp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }
  QTemporaryDir tmp_;
};

// These answers must come without touching the display question, so none of them may say "no
// display". An empty expected string is found at position 0, so that check passes for any output.
TEST_F(NoDisplay, AnswersThatNeedNoWindowWork) {
  struct Case {
    QStringList args;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "--link <ENDPOINT>", ""},
      {{"--version"}, 0, "Sim-Marlu ", ""},
      {{"--bogus"}, kUsageError, "", "sim-marlu: unknown option --bogus (see sim-marlu --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ProgramProcess p(c.args, true, {}, Environment());
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(p.Finish(), c.status) << p.Err();
    EXPECT_NE(p.Out().find(c.out), std::string::npos) << p.Out();
    EXPECT_NE(p.Err().find(c.err), std::string::npos) << p.Err();
    EXPECT_EQ(p.Err().find("no display"), std::string::npos) << p.Err();
  }
}

// With no arguments the run wants a window: it ends with kUsageError, one line on the standard
// error and nothing written to the standard output or left in TMPDIR.
TEST_F(NoDisplay, AWindowRunEndsWithOneLineAndStatus2) {
  ProgramProcess p({}, true, {}, Environment());
  ASSERT_TRUE(p.Started());
  EXPECT_EQ(p.Finish(), kUsageError);
  EXPECT_EQ(p.Out(), "");
  const std::string err = p.Err();
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line:\n" << err;
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
  EXPECT_TRUE(LeftInTmp().isEmpty()) << LeftInTmp().join(' ').toStdString();
}

TEST_F(NoDisplay, ALinkRunTakesTheOffscreenPlatformAndSaysSo) {
  ProgramProcess p({"--link", "tcp:0"}, true, {}, Environment());
  const std::string address = p.LinkAddress();
  ASSERT_FALSE(address.empty()) << p.Err();
  testing::TcpPeer peer(address);
  EXPECT_TRUE(testing::IsStanding(peer.Ask("\n")));
  // The test sends SIGTERM only after WaitSignalsWatched returns true, and only then is the run
  // expected to finish with status 0.
  ASSERT_TRUE(p.WaitSignalsWatched());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(), 0) << p.Err();
  // One line says so, and Qt has nothing to complain about (no runtime folder warning).
  const std::string err = p.Err();
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line:\n" << err;
  EXPECT_NE(err.find("offscreen"), std::string::npos) << err;
  // XDG_RUNTIME_DIR is unset in this environment, yet Qt must not warn about it.
  EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
  // The private runtime folder went with the program.
  EXPECT_TRUE(LeftInTmp().isEmpty()) << LeftInTmp().join(' ').toStdString();
}

}  // namespace
}  // namespace marlu
