// SPDX-License-Identifier: GPL-3.0-or-later
// 保存 as a careless user or a hostile folder meets it, through the real window and real files: a
// name that is already taken is replaced only when the user says so, a symbolic link planted at
// the name is not written through, and an empty or blank name saves nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "support/program_folder.h"
#include "support/save_messages.h"

namespace marlu {
namespace {

constexpr const char* kTwoRows =
    "@30A80B80C80D80E80F80G80H80I80J80K80L80M80N80O80P80Q80R80S80T80U80V80W80X80,+01!00\r\n"
    "@20A80B80C80D80E80F80G80HC0I80J80K80L80M80N80O80P80Q80R40S80T80U80V80W80X80,+00!00\r\n";

class PoseSaveAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.loaded);
    f.askReplace = [this](const std::string& fileName) {
      asked.push_back(fileName);
      return answer;
    };
  }
  void Save(const char* name) {
    f.FileN->setText(QString::fromUtf8(name));
    f.SaveP->click();
  }

  testing::StartedWindow w;
  Form1& f = *w.form;
  std::vector<std::string> asked;
  bool answer = false;
};

TEST_F(PoseSaveAttack, AFileThatIsThereIsReplacedOnlyWhenTheUserSaysSo) {
  w.folder.Write("wave.txt", kTwoRows);
  Save("wave");
  ASSERT_EQ(asked, std::vector<std::string>{"wave.txt"});
  EXPECT_EQ(w.folder.Read("wave.txt"), kTwoRows) << "kept when the answer is no";
  EXPECT_TRUE(w.toolkit.messages.empty());

  answer = true;
  Save("wave");
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(w.folder.Read("wave.txt").size(), 84u) << "the one pose line, when the answer is yes";

  // A new name is saved without a question.
  Save("fresh");
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(w.folder.Read("fresh.txt").size(), 84u);
}

TEST_F(PoseSaveAttack, APlantedLinkIsNotWrittenThrough) {
  testing::ProgramFolder elsewhere;
  elsewhere.Write("precious.txt", "keep me");
  const QString link = QString::fromStdString(w.folder.File("ポーズ１.txt"));
  ASSERT_TRUE(QFile::link(QString::fromStdString(elsewhere.File("precious.txt")), link));
  answer = true;
  Save("ポーズ１");
  EXPECT_EQ(elsewhere.Read("precious.txt"), "keep me");
  EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link itself stays as it was";
  testing::ExpectSaveFailed(w.toolkit.messages, "symbolic link");
}

TEST_F(PoseSaveAttack, EmptyAndBlankNamesSaveNothing) {
  for (const char* name : {"", " ", "　"}) {
    SCOPED_TRACE(name);
    w.toolkit.messages.clear();
    Save(name);
    ASSERT_EQ(w.toolkit.messages.size(), 1u);
    EXPECT_EQ(w.toolkit.messages[0],
              "ファイルが保存できませんでした。\nファイル名を入力してください。");
  }
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(w.folder.File(".txt"))));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(w.folder.File(" .txt"))));
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace marlu
