// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/monitor/link_monitor.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt_utf8.h"
#include "shell/monitor/cached_text_delegate.h"

namespace marlu {
namespace {

// Rows of the height of one line of text: the lists are read like a log, and fixed heights keep
// appending rows cheap.
void SetUpView(QTableView* view) {
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setWordWrap(false);
  // Per-item scrolling makes the scroll bar's value count rows, which Refresh relies on when it
  // moves the view back by the number of dropped rows.
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->verticalHeader()->hide();
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Fixed row height: font height plus 4 pixels, within which CachedTextDelegate centres the text
  // vertically.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setStretchLastSection(true);
}

}  // namespace

// Builds both lists, sizes their columns from font metrics, and lays them out side by side. The
// refresh timer is set up here but starts only in showEvent.
LinkMonitor::LinkMonitor(LinkTraffic& traffic, const ChannelTable& table,
                         const ChannelModel::Names& names, ToolkitServices& toolkit,
                         QWidget* parent)
    : QWidget(parent, Qt::Window),
      traffic_(traffic),
      toolkit_(toolkit),
      trafficModel_(this),
      channelModel_(table, names, this) {
  setWindowTitle(Q("通信モニタ"));

  PauseBtn = new QPushButton(Q("一時停止"));
  PauseBtn->setCheckable(true);
  PauseBtn->setToolTip(Q("新しい記録を一覧に加えるのを止めます（記録は続きます）"));
  ClearBtn = new QPushButton(Q("クリア"));
  ClearBtn->setToolTip(Q("一覧を空にします"));
  CopyBtn = new QPushButton(Q("コピー"));
  CopyBtn->setToolTip(Q("選択した記録を文字としてコピーします"));
  StateLabel = new QLabel;

  TrafficView = new QTableView;
  TrafficView->setModel(&trafficModel_);
  SetUpView(TrafficView);
  // Lines in a fixed-width face, so the 3-character channel fields stand in columns.
  const QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The time, direction and fate columns use the view's own font, and only the line column uses
  // the fixed font. Each delegate is parented to its view, so the view owns it.
  TrafficView->setItemDelegate(new CachedTextDelegate(TrafficView->font(), TrafficView));
  TrafficView->setItemDelegateForColumn(TrafficModel::kLine,
                                        new CachedTextDelegate(fixedFont, TrafficView));
  TrafficView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  const QFontMetrics body = TrafficView->fontMetrics();
  const QFontMetrics fixed(fixedFont);
  // Each column is sized to a sample text plus padding, so its widest expected content fits.
  TrafficView->setColumnWidth(TrafficModel::kTime, body.horizontalAdvance(Q("時刻(ms)")) + 16);
  TrafficView->setColumnWidth(TrafficModel::kDirection, body.horizontalAdvance(Q("受信")) + 16);
  TrafficView->setColumnWidth(TrafficModel::kFate,
                              body.horizontalAdvance(Q("受付（動作時間 4080 ms）")) + 12);
  // A reply with its line end; longer lines scroll sideways.
  TrafficView->setColumnWidth(TrafficModel::kLine, fixed.horizontalAdvance(QString(83, 'M')) + 12);
  // Without the stretch the line column keeps this width, and longer lines scroll sideways instead
  // of squeezing the other columns.
  TrafficView->horizontalHeader()->setStretchLastSection(false);
  // The list's full width is its frame on both sides, the vertical scroll bar, and every column,
  // and it feeds preferred_.
  int trafficWidth =
      2 * TrafficView->frameWidth() + TrafficView->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int c = 0; c < TrafficModel::kColumns; ++c) trafficWidth += TrafficView->columnWidth(c);

  auto* copyAct = new QAction(Q("コピー"), TrafficView);
  copyAct->setShortcut(QKeySequence::Copy);
  // These shortcuts fire only while the list or its children have focus, so Ctrl+C and Ctrl+A
  // elsewhere in the window are left alone.
  copyAct->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  auto* allAct = new QAction(Q("すべて選択"), TrafficView);
  allAct->setShortcut(QKeySequence::SelectAll);
  allAct->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  TrafficView->addAction(copyAct);
  TrafficView->addAction(allAct);
  // The same two actions make up the list's context menu.
  TrafficView->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The list takes Ctrl+C for itself (the current cell only); whole records are wanted.
  TrafficView->installEventFilter(this);

  ChannelView = new QTableView;
  ChannelView->setModel(&channelModel_);
  SetUpView(ChannelView);
  ChannelView->setItemDelegate(new CachedTextDelegate(ChannelView->font(), ChannelView));
  ChannelView->setSelectionMode(QAbstractItemView::SingleSelection);
  // The widest position text expected: three digits with a sign, then two hex digits.
  const int digits = body.horizontalAdvance(Q("-000 (00)")) + 14;
  const int widths[ChannelModel::kColumns] = {
      body.horizontalAdvance(Q("ch")) + 16,
      body.horizontalAdvance(Q("左足首前後")) + 14,
      body.horizontalAdvance(Q("向き")) + 14,
      body.horizontalAdvance(Q("トリム")) + 14,
      std::max(digits, body.horizontalAdvance(Q("現在位置")) + 14),
      std::max(digits, body.horizontalAdvance(Q("目標位置")) + 14),
      std::max(digits, body.horizontalAdvance(Q("論理位置")) + 14)};
  // No scroll bar width is added here, because the minimum height below fits the header and all
  // kChannels rows.
  int channelWidth = 2 * ChannelView->frameWidth();
  for (int c = 0; c < ChannelModel::kColumns; ++c) {
    ChannelView->setColumnWidth(c, widths[c]);
    channelWidth += widths[c];
  }
  ChannelView->setMinimumWidth(channelWidth);
  ChannelView->setMinimumHeight(ChannelView->horizontalHeader()->sizeHint().height() +
                                kChannels * ChannelView->verticalHeader()->defaultSectionSize() +
                                2 * ChannelView->frameWidth());

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(PauseBtn);
  buttons->addWidget(ClearBtn);
  buttons->addWidget(CopyBtn);
  buttons->addStretch(1);
  buttons->addWidget(StateLabel);
  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(TrafficView);
  splitter->addWidget(ChannelView);
  // Extra width goes to the traffic list, while the channel list stays at its minimum.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  // Neither list can be dragged shut, so the channel list keeps its minimum width.
  splitter->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(splitter, 1);
  const QMargins margins = layout->contentsMargins();
  // The preferred width places both lists side by side, with the splitter handle and the layout
  // margins.
  preferred_ = QSize(
      margins.left() + trafficWidth + splitter->handleWidth() + channelWidth + margins.right(),
      layout->sizeHint().height());
  resize(preferred_);

  connect(PauseBtn, &QPushButton::toggled, this, [this] {
    ShowState();
    // Unpausing looks at once, so records that waited during the pause appear without waiting for
    // the next tick.
    if (!PauseBtn->isChecked()) Refresh();
  });
  connect(ClearBtn, &QPushButton::clicked, this, &LinkMonitor::Clear);
  connect(CopyBtn, &QPushButton::clicked, this, &LinkMonitor::CopySelection);
  connect(copyAct, &QAction::triggered, this, &LinkMonitor::CopySelection);
  connect(allAct, &QAction::triggered, TrafficView, &QTableView::selectAll);
  // The timer only gets its interval here; showEvent starts it and hideEvent stops it.
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &LinkMonitor::Tick);
  ShowState();
}

bool LinkMonitor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TrafficView && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    CopySelection();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// lookedMs_ is stamped first, so LookFromFrame and Tick measure the gap from the start of this
// look.
bool LinkMonitor::Refresh() {
  lookedMs_ = toolkit_.NowMs();
  bool changed = false;
  // While paused, records stay in the waiting ring, but the channels and the state label still
  // refresh.
  if (!PauseBtn->isChecked() && traffic_.Waiting().Size() > 0) {
    QScrollBar* bar = TrafficView->verticalScrollBar();
    // The list follows the newest record unless the user has scrolled up; then the rows in view
    // stay in view while older ones drop above them.
    const bool follow = bar->value() >= bar->maximum();
    const int top = bar->value();
    const TrafficModel::Batch batch = trafficModel_.Take(traffic_.Waiting());
    if (follow) {
      TrafficView->scrollToBottom();
    } else if (!batch.reset && batch.dropped > 0) {
      // After a reset the old top no longer names the same row, so it is left alone. Otherwise,
      // with per-item scrolling, top 100 and 30 dropped rows give 70, keeping the same records in
      // view.
      bar->setValue(std::max(0, top - batch.dropped));
    }
    changed = true;
  }
  // Refresh is on the left of ||, so the channel model is refreshed even when the traffic already
  // changed.
  changed = channelModel_.Refresh() || changed;
  ShowState();
  return changed;
}

bool LinkMonitor::LookFromFrame() {
  // This needs the timer running, which means the window is shown, and at least kRefreshMs since
  // the last look.
  if (!refresh_.isActive() || toolkit_.NowMs() - lookedMs_ < kRefreshMs) return false;
  if (Refresh()) {
    // The views have asked to be repainted: that is done now, while the frame waits, and only
    // where something changed.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
  }
  // True means a look happened, even when nothing shown changed.
  return true;
}

void LinkMonitor::Tick() {
  // A frame that took longer than its display slot leaves no wait to look from; then the timer
  // looks after two of its ticks.
  if (toolkit_.RunTimerEnabled() && toolkit_.NowMs() - lookedMs_ < 2 * kRefreshMs) return;
  Refresh();
}

void LinkMonitor::Clear() {
  // Waiting records are dropped before the list is emptied, so none of them reach the list later.
  traffic_.Waiting().Clear();
  trafficModel_.Clear();
  ShowState();
}

QString LinkMonitor::SelectedText() const {
  QList<int> rows;
  // With row selection, selectedRows lists each fully selected row. Their order is left to
  // RowsText, which sorts them.
  for (const QModelIndex& index : TrafficView->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  return trafficModel_.RowsText(rows);
}

void LinkMonitor::CopySelection() {
  const QString text = SelectedText();
  // An empty selection leaves the clipboard as it was.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void LinkMonitor::ShowState() {
  const bool open = traffic_.LinkOpen();
  const auto rows = static_cast<std::size_t>(trafficModel_.rowCount());
  const bool paused = PauseBtn->isChecked();
  const std::string& failure = traffic_.OpenFailure();
  // The label is rebuilt only when one of the four shown values differs. stateRows_ starts at the
  // largest size_t, so the first call always sets the text.
  if (open == stateOpen_ && rows == stateRows_ && paused == statePaused_ &&
      failure == stateFailure_) {
    return;
  }
  stateOpen_ = open;
  stateRows_ = rows;
  statePaused_ = paused;
  stateFailure_ = failure;
  QString text =
      open ? QString::fromStdString(traffic_.PortName()) + Q(" で通信中") : Q("通信していません");
  // No box says why a chosen port did not open; this line does.
  if (!open && !failure.empty()) {
    text += Q("（開けませんでした: ") + QString::fromStdString(failure) + Q("）");
  }
  text += Q("　") + QString::number(rows) + Q(" 件");
  if (paused) text += Q("（一時停止中）");
  StateLabel->setText(text);
}

void LinkMonitor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first look happens at once on showing, bringing in what waited while the window was
  // hidden; the timer then takes over.
  Refresh();
  refresh_.start();
}

void LinkMonitor::hideEvent(QHideEvent* event) {
  // Nothing is taken or redrawn while nobody looks; the records wait in their ring.
  refresh_.stop();
  QWidget::hideEvent(event);
}

}  // namespace marlu
