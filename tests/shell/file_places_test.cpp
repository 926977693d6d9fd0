// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's files live: beside the program when it runs from a folder of its own, in
// the per-user folders when it is installed or its folder cannot be written.
#include "shell/file_places.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "support/folder_faults.h"
#include "support/program_folder.h"

namespace marlu {
namespace {

// A prefix as an installation makes it (usr/bin, usr/share/sim-marlu) and the user's folders,
// all in one temporary folder.
class FilePlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(Q("usr/bin")));
    ASSERT_TRUE(QDir().mkpath(Q("portable")));
  }
  QString Q(const std::string& name) const { return QString::fromStdString(root.File(name)); }
  std::string P(const std::string& name) const { return root.File(name); }
  void InstallSample(const std::string& ini = testing::SampleDefIni()) {
    ASSERT_TRUE(QDir().mkpath(Q("usr/share/sim-marlu")));
    root.Write("usr/share/sim-marlu/DEF.INI", ini);
  }
  FilePlaces Find(const std::string& folder) const {
    return FindFilePlaces(P(folder), P("home/.config"), P("home/.local/share"));
  }

  testing::ProgramFolder root;
};

TEST_F(FilePlacesTest, AWritableFolderOfItsOwnKeepsEverything) {
  const FilePlaces places = Find("portable");
  EXPECT_EQ(places.saveFolder, P("portable"));
  EXPECT_FALSE(places.perUser);
  EXPECT_EQ(places.defIniPlaces, std::vector<std::string>{P("portable/DEF.INI")});
  EXPECT_EQ(places.recoveryFolder, P("home/.local/share/sim-marlu"));
  // The window's own default is the same, without a recovery folder.
  const FilePlaces portable = PortablePlaces(P("portable"));
  EXPECT_EQ(portable.saveFolder, P("portable"));
  EXPECT_EQ(portable.defIniPlaces, places.defIniPlaces);
  EXPECT_EQ(portable.recoveryFolder, "");
}

TEST_F(FilePlacesTest, AnInstalledProgramUsesThePerUserFolders) {
  InstallSample();
  // Its folder is writable here (as /usr/bin is for an administrator): the layout tells.
  const FilePlaces places = Find("usr/bin");
  EXPECT_TRUE(places.perUser);
  EXPECT_EQ(places.saveFolder, P("home/.local/share/sim-marlu"));
  const std::vector<std::string> order = {P("usr/bin/DEF.INI"), P("home/.config/sim-marlu/DEF.INI"),
                                          P("usr/share/sim-marlu/DEF.INI")};
  EXPECT_EQ(places.defIniPlaces, order);
  EXPECT_EQ(places.recoveryFolder, P("home/.local/share/sim-marlu"));
}

TEST_F(FilePlacesTest, AFolderThatCannotBeWrittenUsesThePerUserFolders) {
  // Permission bits hold for a user; an administrator needs the folder made immutable.
  const QFile::Permissions writable = QFile::permissions(Q("portable"));
  QFile::setPermissions(Q("portable"), QFile::ReadOwner | QFile::ExeOwner);
  FilePlaces places;
  bool locked = !QFileInfo(Q("portable")).isWritable();
  if (locked) {
    places = Find("portable");
  } else {
    testing::ImmutableFolder immutable(Q("portable"));
    locked = immutable.Ok();
    places = Find("portable");
  }
  QFile::setPermissions(Q("portable"), writable);
  if (!locked) GTEST_SKIP() << "no way to make a folder unwritable here";
  EXPECT_TRUE(places.perUser);
  EXPECT_EQ(places.saveFolder, P("home/.local/share/sim-marlu"));
  // No installed sample: the program's folder, then the per-user config folder.
  const std::vector<std::string> order = {P("portable/DEF.INI"),
                                          P("home/.config/sim-marlu/DEF.INI")};
  EXPECT_EQ(places.defIniPlaces, order);
}

// Channel 1's home value tells which DEF.INI was read.
std::string IniWithHome(const char* home) {
  std::string ini = testing::SampleDefIni();
  const std::size_t at = ini.find("0,A,80,0");
  if (at != std::string::npos) ini.replace(at + 4, 2, home);
  return ini;
}

TEST_F(FilePlacesTest, DefIniFromTheFirstPlaceThatHasOne) {
  InstallSample(IniWithHome("41"));
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, const char*>> files;
    int home;
  };
  const std::vector<Case> cases = {
      {"the installed sample", {}, 0x41},
      {"the user's own", {{"home/.config/sim-marlu/DEF.INI", "42"}}, 0x42},
      {"beside the program",
       {{"home/.config/sim-marlu/DEF.INI", "42"}, {"usr/bin/DEF.INI", "43"}},
       0x43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, home] : c.files) {
      QDir().mkpath(QFileInfo(Q(name)).path());
      root.Write(name, IniWithHome(home));
    }
    testing::RecordingToolkit toolkit;
    Form1 form(toolkit, P("usr/bin"));
    form.SetPlaces(Find("usr/bin"));
    ASSERT_TRUE(form.Form_Load());
    EXPECT_EQ(form.Robot().table.NeutralPos[1], c.home);
  }
}

TEST_F(FilePlacesTest, NoDefIniAnywhereIsTheMissingFileMessage) {
  testing::RecordingToolkit toolkit;
  Form1 form(toolkit, P("usr/bin"));
  form.SetPlaces(Find("usr/bin"));
  EXPECT_FALSE(form.Form_Load());
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_NE(toolkit.messages[0].find("DEF.INI"), std::string::npos);
}

// An installed program whose places all lack the table says where it looked, in the box and in
// English for the standard error, each once.
TEST_F(FilePlacesTest, NoDefIniInAnyPlaceNamesThemAll) {
  FilePlaces places = Find("usr/bin");
  places.defIniPlaces = {P("usr/bin/DEF.INI"), P("home/.config/sim-marlu/DEF.INI"),
                         P("usr/share/sim-marlu/DEF.INI")};
  testing::RecordingToolkit toolkit;
  Form1 form(toolkit, P("usr/bin"));
  form.SetPlaces(places);
  std::vector<std::string> told;
  form.onStartFailure = [&told](const std::string& why) { told.push_back(why); };
  EXPECT_FALSE(form.Form_Load());
  EXPECT_TRUE(toolkit.ended);
  ASSERT_EQ(toolkit.messages.size(), 1u);
  ASSERT_EQ(told.size(), 1u);
  for (const std::string& place : places.defIniPlaces) {
    EXPECT_NE(toolkit.messages[0].find("\n" + place + "\n"), std::string::npos)
        << toolkit.messages[0];
    EXPECT_NE(told[0].find(place), std::string::npos) << told[0];
  }
  EXPECT_NE(toolkit.messages[0].find("エラーのためアプリケーションを終了します。"),
            std::string::npos);
  EXPECT_EQ(told[0].find("エラー"), std::string::npos) << told[0];
}

// FindDefIni is what --check uses too: a table named on the command line wins, even when it is
// missing; otherwise the first place that holds a file.
TEST_F(FilePlacesTest, FindDefIniTakesTheGivenTableOrTheFirstFile) {
  FilePlaces places = Find("usr/bin");
  places.defIniPlaces = {P("a/DEF.INI"), P("b/DEF.INI"), P("c/DEF.INI")};
  EXPECT_EQ(FindDefIni(places), "");
  ASSERT_TRUE(QDir().mkpath(Q("a/DEF.INI")));  // a folder of that name is no table
  ASSERT_TRUE(QDir().mkpath(Q("c")));
  root.Write("c/DEF.INI", "x");
  EXPECT_EQ(FindDefIni(places), P("c/DEF.INI"));
  ASSERT_TRUE(QDir().mkpath(Q("b")));
  root.Write("b/DEF.INI", "x");
  EXPECT_EQ(FindDefIni(places), P("b/DEF.INI"));
  EXPECT_EQ(FindDefIni(places, "/given/DEF.INI"), "/given/DEF.INI");
}

TEST_F(FilePlacesTest, APoseSavedByAnInstalledProgramSaysWhereItWent) {
  InstallSample();
  testing::RecordingToolkit toolkit;
  Form1 form(toolkit, P("usr/bin"));
  form.SetPlaces(Find("usr/bin"));
  ASSERT_TRUE(form.Form_Load());
  form.SaveP->click();
  const std::string saved = "home/.local/share/sim-marlu/" + std::string("ポーズ１.txt");
  EXPECT_EQ(root.Read(saved).size(), 84u) << "one pose line and its line end";
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_NE(toolkit.messages[0].find(P("home/.local/share/sim-marlu")), std::string::npos)
      << toolkit.messages[0];
  EXPECT_NE(toolkit.messages[0].find("ポーズ１.txt"), std::string::npos) << toolkit.messages[0];
  EXPECT_EQ(QDir(Q("usr/bin")).entryList(QDir::Files), QStringList{}) << "nothing beside it";
}

TEST_F(FilePlacesTest, APoseSavedBesideTheProgramSaysNothing) {
  root.Write("portable/DEF.INI", testing::SampleDefIni());
  testing::RecordingToolkit toolkit;
  Form1 form(toolkit, P("portable"));
  form.SetPlaces(Find("portable"));
  ASSERT_TRUE(form.Form_Load());
  form.FileN->setText(QStringLiteral("p"));
  form.SaveP->click();
  EXPECT_EQ(root.Read("portable/p.txt").size(), 84u);
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_FALSE(QFileInfo::exists(Q("home"))) << "no per-user folder made";
}

}  // namespace
}  // namespace marlu
