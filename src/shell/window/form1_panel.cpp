// SPDX-License-Identifier: GPL-3.0-or-later
// The panel コントローラ and its controls at their places, in the panel's fonts.
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <initializer_list>

#include "platform/qt_utf8.h"
#include "render/view_controls.h"
#include "shell/window/form1.h"
#include "shell/window/panel_controls.h"

namespace marlu {
namespace {

// "ＭＳ ゴシック" where it exists; elsewhere a Japanese Gothic face with the same glyphs.
QFont PanelFont(double points) {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                    QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic"),
                    QStringLiteral("TakaoGothic")});
  font.setPointSizeF(points);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace

void Form1::BuildPanel() {
  QFont font = PanelFont(9.75);
  QFont smallFont = PanelFont(9.0);

  CtrlBox = new PanelBox(Q("コントローラ"), this);
  CtrlBox->setFont(font);
  CtrlBox->setToolTip(Q("ロボットの操作や使用するCOMポートの選択などを行います。"));
  // The panel sits on the black drawing surface: dark, with its caption and labels in white.
  CtrlBox->setStyleSheet(QStringLiteral(
      "QGroupBox { background-color: black; border: 1px solid #808080; margin-top: 7px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; color: white; }"
      "QLabel { color: white; }"));
  CtrlBox->resize(kPanelWidth, kPanelHeight);

  auto place = [&](QWidget* w, int l, int t, int wd, int ht, const char* tip) {
    w->setParent(CtrlBox);
    w->setGeometry(l, t, wd, ht);
    w->setFont(font);
    if (tip) w->setToolTip(Q(tip));
  };
  auto label = [&](const char* text, int l, int t, int wd, int ht, const char* tip) {
    auto* lb = new QLabel(Q(text));
    place(lb, l, t, wd, ht, tip);
    lb->setAlignment(Qt::AlignCenter);
    return lb;
  };
  auto button = [&](const char* text, int l, int t, int wd, int ht, const char* tip) {
    auto* b = new QPushButton(Q(text));
    place(b, l, t, wd, ht, tip);
    return b;
  };

  Label1[0] = label("回転", 8, 16, 73, 17, "視点＆ロボットの表示角度を変更します");
  Btn[0] = button("上", 32, 32, 25, 25, "視点を上方向に動かします");
  Btn[2] = button("左", 8, 56, 25, 25, "ロボットを左方向に回転します");
  Btn[4] = button("０", 32, 56, 25, 25, "視点を基準位置の戻します");
  Btn[3] = button("右", 56, 56, 25, 25, "ロボットを右方向に回転します");
  Btn[1] = button("下", 32, 80, 25, 25, "視点を下方向に動かします");
  Label1[1] = label("表示倍率", 8, 112, 73, 17, "ロボットを表示する倍率を変更します");
  Btn[5] = button("－", 8, 128, 25, 25, "表示倍率を小さくします");
  Btn[6] = button("１", 32, 128, 25, 25, "表示倍率を等倍にします");
  Btn[7] = button("＋", 56, 128, 25, 25, "表示倍率を大きくします");
  RayModeSW = button("光源の移動", 8, 160, 73, 25, "視点と一緒に光源を移動させるか切り替えます");
  RayModeSW->setFont(smallFont);
  for (int i = 0; i < 2; ++i) {
    RunBtn[i] = new DropButton(Q(i == 0 ? "動作１" : "動作２"));
    place(RunBtn[i], 8, 192 + 24 * i, 73, 25, "ドラッグ＆ドロップにより登録された動作を実行します");
    RunBtn[i]->setAcceptDrops(true);
  }
  Label3 = new QLabel(QStringLiteral("1"));
  place(Label3, 8, 240, 17, 17, nullptr);
  Label3->setStyleSheet(QStringLiteral("background-color: white; color: black;"));
  Label3->setAlignment(Qt::AlignCenter);
  HScroll2 = new QScrollBar(Qt::Horizontal);
  place(HScroll2, 24, 240, 57, 17, nullptr);
  HScroll2->setRange(1, kMaxRepeats);
  HScroll2->setSingleStep(1);
  HScroll2->setPageStep(1);
  HScroll2->setValue(1);
  StopBtn = button("停止", 8, 256, 73, 25, "動作を停止させます");
  Combo1 = new QComboBox;
  place(Combo1, 8, 288, 73, 21, "下のスクロールバーで操作する軸を選択します");
  Combo1->setEditable(true);
  Combo1->setInsertPolicy(QComboBox::NoInsert);
  Combo1->setCurrentIndex(-1);
  HScroll1 = new QScrollBar(Qt::Horizontal);
  place(HScroll1, 8, 312, 73, 17, nullptr);
  HScroll1->setRange(0, 255);
  HScroll1->setSingleStep(1);
  HScroll1->setPageStep(10);
  HScroll1->setValue(0);
  // The change counts when the thumb is released, not while it is dragged.
  HScroll1->setTracking(false);
  SaveP = button("保存", 8, 336, 73, 25, "現在のポーズを保存します");
  FileN = new QLineEdit(Q("ポーズ１"));
  place(FileN, 8, 360, 73, 19, "ポーズを保存する際のファイル名を設定します");
  FileN->setFont(smallFont);
  Com = new QComboBox;
  place(Com, 8, 384, 73, 21, nullptr);
  Com->setEditable(true);
  Com->setInsertPolicy(QComboBox::NoInsert);
  // The edit that shows "COM選択" is a widget of its own, which would keep the application's font
  // and clip the text; in the panel's font it fits.
  Com->lineEdit()->setFont(font);
  ShowComText();
  ComBtn = button("通信終了", 8, 384, 73, 25, "COMポートを閉じて通信を終了します");
  ComBtn->hide();

  for (QScrollBar* bar : {HScroll2, HScroll1}) SetUpPanelScrollBar(bar);
  auto* noTip = new NoToolTip(this);
  for (QWidget* w : std::initializer_list<QWidget*>{Label3, HScroll2, HScroll1, Com}) {
    w->installEventFilter(noTip);
  }
}

void Form1::ShowComText() {
  Com->setEditText(Q("COM選択"));
  // The edit is a little narrower than the text; show it from its first character, not its end.
  Com->lineEdit()->setCursorPosition(0);
}

}  // namespace marlu
