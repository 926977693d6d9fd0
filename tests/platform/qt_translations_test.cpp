// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts in the user's language: the standard buttons and the file dialog that the
// program shows speak Japanese under a Japanese locale.
#include "platform/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QTranslator>
#include <memory>

namespace marlu {
namespace {

// Installed for one test only: the other tests read Qt's English texts.
class JapaneseQt : public ::testing::Test {
 protected:
  void SetUp() override {
    translator_ = InstallQtTranslations(*QCoreApplication::instance(),
                                        QLocale(QLocale::Japanese, QLocale::Japan));
    ASSERT_NE(translator_, nullptr) << "Qt's Japanese translations (qt6-translations-l10n)";
  }
  void TearDown() override {
    if (translator_ != nullptr) QCoreApplication::removeTranslator(translator_);
    delete translator_;
  }
  QTranslator* translator_ = nullptr;
};

QString Text(QDialogButtonBox& box, QDialogButtonBox::StandardButton which) {
  QPushButton* button = box.button(which);
  return button != nullptr ? button->text() : QString();
}

TEST_F(JapaneseQt, StandardButtonsSpeakJapanese) {
  QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel |
                       QDialogButtonBox::Yes | QDialogButtonBox::No);
  const struct {
    QDialogButtonBox::StandardButton button;
    const char* text;
  } cases[] = {
      {QDialogButtonBox::Open, "開く"},         {QDialogButtonBox::Save, "保存"},
      {QDialogButtonBox::Cancel, "キャンセル"}, {QDialogButtonBox::Yes, "はい"},
      {QDialogButtonBox::No, "いいえ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(Text(box, c.button).contains(QString::fromUtf8(c.text)))
        << Text(box, c.button).toStdString();
  }
}

TEST_F(JapaneseQt, FileDialogSpeaksJapanese) {
  // The dialog the program opens for saving a picture or a recording.
  QFileDialog dialog(nullptr, QStringLiteral("x"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(Text(*box, QDialogButtonBox::Save).contains(QString::fromUtf8("保存")))
      << Text(*box, QDialogButtonBox::Save).toStdString();
  EXPECT_TRUE(Text(*box, QDialogButtonBox::Cancel).contains(QString::fromUtf8("キャンセル")));
}

// The locale the program finds in its environment, as a user's session sets it: this test runs
// itself again in a process of its own with LANG=ja_JP.UTF-8.
TEST(QtTranslations, AJapaneseSessionGetsJapaneseDialogs) {
  if (qEnvironmentVariableIsSet("MARLU_JAPANESE_SESSION")) {
    QTranslator* translator = InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr);
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(Text(box, QDialogButtonBox::Cancel), QString::fromUtf8("キャンセル"));
    EXPECT_TRUE(Text(box, QDialogButtonBox::Yes).contains(QString::fromUtf8("はい")));
    QCoreApplication::removeTranslator(translator);
    delete translator;
    return;
  }
  QProcess self;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
  env.insert(QStringLiteral("MARLU_JAPANESE_SESSION"), QStringLiteral("1"));
  self.setProcessEnvironment(env);
  self.setProcessChannelMode(QProcess::MergedChannels);
  self.start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_filter=QtTranslations.AJapaneseSessionGetsJapaneseDialogs")});
  ASSERT_TRUE(self.waitForFinished(60000));
  const std::string output = self.readAll().toStdString();
  EXPECT_EQ(self.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(self.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(QtTranslations, ALanguageQtDoesNotSpeakLeavesEnglish) {
  QTranslator* none =
      InstallQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::Swahili));
  EXPECT_EQ(none, nullptr);
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  EXPECT_EQ(Text(box, QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace marlu
