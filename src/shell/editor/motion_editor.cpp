// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/editor/motion_editor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <optional>

#include "common/text_decoding.h"
#include "motions/motion_file.h"
#include "motions/pose_file.h"
#include "motions/read_report.h"
#include "platform/qt_drop.h"
#include "platform/qt_text_files.h"
#include "platform/qt_toolkit.h"
#include "platform/qt_utf8.h"
#include "shell/editor/figure_preview.h"
#include "shell/editor/motion_plot.h"
#include "shell/editor/pose_library.h"

namespace marlu {
namespace {

constexpr const char* kOpenFailedMessage = "ファイルを開けませんでした。";
// Rows checked at once after an edit; more (a file just opened) are checked a few at a time.
constexpr int kChecksAtOnce = 16;

// A value typed while several cells are selected goes into all of them.
class FillDelegate : public QStyledItemDelegate {
 public:
  FillDelegate(QTableView* view, MotionTableModel& model,
               std::function<void(const QModelIndex&, const QString&)> typing)
      : QStyledItemDelegate(view), view_(view), model_(model), typing_(std::move(typing)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The figure preview shows the value as it is typed, before it is confirmed.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      connect(line, &QLineEdit::textEdited, line,
              [this, index = QPersistentModelIndex(index)](const QString& text) {
                typing_(index, text);
              });
    }
    return editor;
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) return;
    QModelIndexList cells = view_->selectionModel()->selectedIndexes();
    if (cells.size() < 2 || !cells.contains(index)) cells = {index};
    model_.SetCells(cells, line->text());
  }

 private:
  QTableView* view_;
  MotionTableModel& model_;
  std::function<void(const QModelIndex&, const QString&)> typing_;
};

}  // namespace

MotionEditor::MotionEditor(MotionEditorHost host, QWidget* parent)
    : QMainWindow(parent), host_(std::move(host)), model_(host_.table, host_.names, undo_) {
  setWindowFlag(Qt::Window);
  setAcceptDrops(true);
  Table = new QTableView;
  Table->setModel(&model_);
  Table->setItemDelegate(new FillDelegate(
      Table, model_, [this](const QModelIndex& i, const QString& text) { ShowTyped(i, text); }));
  // A double click tries the row; typing or F2 edits.
  Table->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
  Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Table->horizontalHeader()->setDefaultSectionSize(30);
  Table->horizontalHeader()->resizeSection(MotionTableModel::kTimeCol, 84);
  Table->horizontalHeader()->resizeSection(MotionTableModel::kStepCol, 72);
  Table->horizontalHeader()->resizeSection(MotionTableModel::kStopCol, 40);
  Table->horizontalHeader()->resizeSection(MotionTableModel::kCheckCol, 40);
  Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Table->verticalHeader()->setDefaultSectionSize(20);
  Table->installEventFilter(this);
  Plot = new MotionPlot;
  Plot->nowMs = [this] { return host_.toolkit.NowMs(); };
  Preview = new FigurePreview(host_.toolkit, host_.table);
  auto* top = new QSplitter(Qt::Horizontal);
  top->addWidget(Table);
  // The preview, with the pose library under it.
  auto* side = new QSplitter(Qt::Vertical);
  side->addWidget(Preview);
  top->addWidget(side);
  top->setStretchFactor(0, 1);
  top->setStretchFactor(1, 0);
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(top);
  split->addWidget(Plot);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  setCentralWidget(split);
  StatusLabel = new QLabel;
  statusBar()->addWidget(StatusLabel, 1);
  ManualLabel = new QLabel(Q("手動操作中：通信の行を断っています"));
  ManualLabel->setStyleSheet(
      QStringLiteral("QLabel { background: #c03030; color: white; padding: 0 6px; }"));
  ManualLabel->hide();
  statusBar()->addPermanentWidget(ManualLabel);
  BuildActions();
  BuildLibrary();

  connect(&model_, &MotionTableModel::refused, this, &MotionEditor::ShowStatus);
  connect(&model_, &MotionTableModel::reported, this, &MotionEditor::ShowStatus);
  connect(&model_, &MotionTableModel::rowsPlaced, this, &MotionEditor::SelectRows);
  connect(&model_, &MotionTableModel::rowsChanged, this, &MotionEditor::RowsChanged);
  connect(&undo_, &QUndoStack::cleanChanged, this, &MotionEditor::ShowTitle);
  connect(&undo_, &QUndoStack::indexChanged, this, [this] {
    discardConfirmed_ = false;
    // An edit that went through (or its undo) makes an earlier refusal or report stale; what
    // the edit itself reports comes after this.
    ShowStatus({});
  });
  playWatch_ = new QTimer(this);
  playWatch_->setInterval(30);
  connect(playWatch_, &QTimer::timeout, this, &MotionEditor::WatchPlaying);
  connect(Table, &QTableView::doubleClicked, this,
          [this](const QModelIndex& i) { PlayRow(i.row()); });
  connect(Table->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
          &MotionEditor::PlayRow);
  connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MotionEditor::ShowPlot);
  connect(Table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    Plot->SetScrub(-1);
    ShowPreview();
  });
  connect(Plot, &MotionPlot::rowClicked, this, [this](int r) {
    // The scrub line stays where it was put; selecting the row would take it away.
    const double scrub = Plot->Scrub();
    if (Table->currentIndex().row() != r) SelectRows(r, 1);
    Plot->SetScrub(scrub);
  });
  connect(Plot, &MotionPlot::scrubbed, this, &MotionEditor::ShowPreviewAt);
  connect(Plot, &MotionPlot::timeDragged, this, [this](int r, int time) {
    if (model_.SetCells({model_.index(r, MotionTableModel::kTimeCol)},
                        QString::asprintf("%02X", static_cast<unsigned>(time)))) {
      ShowStatus(Q("行 ") + QString::asprintf("%02X", static_cast<unsigned>(r)) + Q(" の時間を ") +
                 MotionTimeText(time) + Q(" にしました。"));
    }
  });
  model_.Load(MotionDocument{});
  ShowTitle();
  resize(1100, 620);
}

MotionEditor::~MotionEditor() = default;

void MotionEditor::ShowTitle() {
  const QString name =
      path_.empty() ? Q("無題") : QFileInfo(QString::fromStdString(path_)).fileName();
  setWindowTitle(Q("モーション編集 - ") + name + QStringLiteral("[*]"));
  setWindowModified(Modified());
}

QString MotionEditor::StatusText() const { return StatusLabel->text(); }

void MotionEditor::ShowStatus(const QString& text) {
  StatusLabel->setText(text);
  // A long message may be cut at the window's edge; the whole of it stays at hand.
  StatusLabel->setToolTip(text);
}

bool MotionEditor::OpenPath(const std::string& path) {
  MotionDocument doc;
  QString read;
  // Anything at the name is opened or refused; only a name where nothing is starts a new file (a
  // folder would otherwise fail only when saved, after the work).
  const QFileInfo there(Q(path));
  if (there.exists()) {
    // Bytes, so that a file read as Shift-JIS is written back in it.
    const std::optional<std::string> bytes = host_.files.ReadBytes(path, kMotionFileMaxBytes);
    if (!bytes) {
      host_.toolkit.ShowMessage(std::string(kOpenFailedMessage) + "\n" + path + "\n" +
                                UnreadableReasonJa(path, kMotionFileMaxBytes));
      ShowStatus(Q(kOpenFailedMessage));
      return false;
    }
    doc = MotionDocument::FromBytes(*bytes, host_.table);
    const std::string partly = DescribeMotionRead(ReportMotionRead(DecodeTextBytes(*bytes)));
    read =
        partly.empty() ? QString::number(doc.RowCount()) + Q(" 行を読み込みました。") : Q(partly);
  } else {
    read = Q("新しいファイルです。保存すると作られます。");
  }
  path_ = path;
  ++docSerial_;
  checkedMotions_.clear();
  checks_.clear();
  model_.Load(std::move(doc));
  undo_.clear();
  undo_.setClean();
  ShowTitle();
  if (model_.rowCount() > 0) SelectRows(0, 1);
  // After the load, which clears the status bar.
  ShowStatus(read);
  return true;
}

bool MotionEditor::SaveTo(const std::string& path) {
  std::string unwritable;
  const std::optional<std::string> bytes = model_.Doc().ToBytes(&unwritable);
  if (!bytes) {
    // The file was read as Shift-JIS and is written back in it; a character it cannot hold is
    // never dropped or changed without a word, so nothing is written and the rows stay as they are.
    const std::string said = "Shift-JIS で書けない文字があるため保存しませんでした：" + unwritable;
    ShowStatus(Q(said));
    host_.toolkit.ShowMessage(said + "\nその文字を直してからもう一度保存してください。");
    return false;
  }
  if (!host_.files.WriteReplacing(path, *bytes)) {
    ShowStatus(Q("保存できませんでした。元のファイルはそのままです：") + Q(path));
    host_.toolkit.ShowMessage(kSaveFailedMessage);
    return false;
  }
  path_ = path;
  undo_.setClean();
  DropKept();
  ShowTitle();
  ShowStatus(Q("保存しました：") + Q(path));
  return true;
}

bool MotionEditor::Save() {
  if (path_.empty()) {
    SaveAs_Click();
    return !Modified();
  }
  return SaveTo(path_);
}

void MotionEditor::SaveAs_Click() {
  const std::string start = path_.empty() ? host_.saveFolder : path_;
  const QString path = askPath ? askPath(true)
                               : QFileDialog::getSaveFileName(
                                     this, Q("名前を付けて保存"), QString::fromStdString(start),
                                     Q("モーションファイル (*.txt);;すべてのファイル (*)"));
  if (!path.isEmpty()) SaveTo(path.toStdString());
}

void MotionEditor::Open_Click() {
  if (!MayDiscard()) return;
  const QString path =
      askPath ? askPath(false)
              : QFileDialog::getOpenFileName(this, Q("開く"), QString::fromStdString(path_),
                                             Q("モーションファイル (*.txt);;すべてのファイル (*)"));
  if (!path.isEmpty()) OpenPath(path.toStdString());
}

bool MotionEditor::MayDiscard() {
  if (!Modified() || discardConfirmed_) return true;
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  if (askSave) {
    answer = askSave();
  } else if (!QtToolkit::Headless()) {
    answer = QMessageBox::question(
        this, QString::fromUtf8(kProgramTitle), Q("変更が保存されていません。保存しますか？"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  }
  if (answer == QMessageBox::Save) return Save();
  if (answer == QMessageBox::Discard) {
    discardConfirmed_ = true;
    DropKept();
    return true;
  }
  return false;
}

void MotionEditor::closeEvent(QCloseEvent* event) {
  if (MayDiscard()) {
    // Nobody would see that the link's lines are still refused.
    ManualAct->setChecked(false);
    event->accept();
  } else {
    event->ignore();
  }
}

void MotionEditor::dragEnterEvent(QDragEnterEvent* event) { AcceptLocalFiles(event); }

void MotionEditor::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalPaths(event->mimeData());
  event->acceptProposedAction();
  if (paths.isEmpty()) return;
  // Asked once the drag has finished, so the file manager is not kept waiting.
  QTimer::singleShot(0, this, [this, path = paths.first()] {
    if (MayDiscard()) OpenPath(path.toStdString());
  });
}

bool MotionEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Table || event->type() != QEvent::KeyPress) {
    return QMainWindow::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  // The table would copy the current cell's shown text itself; a rectangle of values it is.
  if (key->matches(QKeySequence::Copy)) {
    Copy_Click();
    return true;
  }
  if (key->matches(QKeySequence::Paste)) {
    Paste_Click();
    return true;
  }
  // Enter that confirms a cell's value comes here too, once the cell's editor has passed it on;
  // only Enter on the table itself tries the row.
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
      key->modifiers() == Qt::NoModifier && Table->indexWidget(Table->currentIndex()) == nullptr) {
    PlayRow(Table->currentIndex().row());
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MotionEditor::SetChecker(RowChecker checker) {
  checker_ = std::move(checker);
  checkedMotions_.clear();
  checks_.clear();
  RowsChanged();
}

void MotionEditor::RowsChanged() {
  ShowPlot();
  ShowPreview();
  checksDue_ = true;
  RunChecks(kChecksAtOnce);
}

void MotionEditor::Refresh() {
  ShowPlot();
  while (checksDue_) RunChecks(model_.rowCount() + 1);
}

void MotionEditor::RunChecks(int budget) {
  checksDue_ = false;
  if (!checker_) return;
  const MotionDocument& doc = model_.Doc();
  const std::vector<RowMotion> motions =
      RowMotions(doc.Table(), doc.RowCount(), host_.table, host_.table.NeutralPos);
  checks_.resize(motions.size());
  checkedMotions_.resize(motions.size());
  bool more = false;
  for (std::size_t r = 0; r < motions.size(); ++r) {
    if (checks_[r].checked && checkedMotions_[r] == motions[r]) continue;
    if (budget <= 0) {
      checks_[r] = {};
      more = true;
      continue;
    }
    --budget;
    checkedMotions_[r] = motions[r];
    // A row that does not move may still point outside the file or close an endless loop.
    checks_[r] = {true, checker_(motions[r])};
  }
  model_.SetChecks(checks_);
  std::vector<bool> flagged(checks_.size());
  for (std::size_t r = 0; r < checks_.size(); ++r) flagged[r] = !checks_[r].findings.empty();
  Plot->SetFindings(std::move(flagged));
  if (more) {
    checksDue_ = true;
    QTimer::singleShot(0, this, [this] {
      if (checksDue_) RunChecks(kChecksAtOnce);
    });
  }
}

}  // namespace marlu
