// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <QTimer>
#include <cstdio>
#include <string>
#include <utility>

#include "app/print.h"
#include "platform/qt_text_files.h"

namespace marlu {

int RunProgram(QApplication& app, Options options) {
  Program program(std::move(options));
  return program.Run(app);
}

void CloseOnSignal(QWidget& window) {
  // Nobody is there to answer whether to save the editor's changes.
  if (auto* form = qobject_cast<Form1*>(&window)) form->DiscardEditsOnClose();
  window.close();
  QApplication::closeAllWindows();
}

Program::Program(Options options) : options_(std::move(options)), transcript_(toolkit_.NowMs()) {}

Program::~Program() = default;

int Program::Run(QApplication& app) {
  if (!Start()) {
    End();
    // A signal during start-up ends it as a close of the window does.
    return toolkit_.ShutdownRequested() ? 0 : kStartFailed;
  }
  window_->show();
  if (!options_.edit.empty()) window_->Editor_Open(options_.edit);
  if (window_->Port().IsComOpen()) {
    // The link loop runs inside the event loop, as after a choice in the COM list.
    QTimer::singleShot(0, window_.get(), [this] { window_->Link().RunLink(); });
  }
  const int status = app.exec();
  // What is left to write must not be cut short by a second Ctrl-C.
  if (signals_) signals_->IgnoreFromNowOn();
  if (!End() && status == 0) return kStartFailed;
  return status;
}

bool Program::Start() {
  if (!options_.log.empty()) {
    std::string error;
    if (!transcript_.Open(options_.log, error)) {
      Print(stderr, "sim-marlu: cannot write the transcript: " + error + "\n");
      return false;
    }
    // Said at once: a long run would otherwise end with a transcript cut short and nobody told.
    transcript_.onFailure = [](const std::string& why) {
      Print(stderr,
            "sim-marlu: the transcript stops here, a record could not be written: " + why + "\n");
    };
  }
  if (!options_.record.empty()) {
    // Found out now, not after a long run whose recording would then be lost; the file itself
    // stays as it is.
    const std::string why = ReplaceableFailure(options_.record);
    if (!why.empty()) {
      Print(stderr, "sim-marlu: cannot record into " + options_.record + ": " + why + "\n");
      return false;
    }
  }
  const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
  window_ = std::make_unique<Form1>(toolkit_, programFolder);
  window_->SetPlaces(UserFilePlaces(programFolder));
  window_->onRecovered = [this](const std::string& path, const std::string& error) {
    // Rows that could not be kept are lost: the run does not end as if nothing had been.
    if (path.empty()) recoveryFailed_ = true;
    const std::string said =
        path.empty() ? error : "the recording that was not saved is kept in " + path;
    Print(stderr, "sim-marlu: " + said + "\n");
    transcript_.Note(toolkit_.NowMs(), said);
  };
  window_->onEditsKept = [this](const std::string& path, const std::string& error) {
    // Edits that could not be kept are lost, as rows of a recording would be.
    if (path.empty()) recoveryFailed_ = true;
    const std::string said =
        path.empty() ? error : "the editor's unsaved edits are kept in " + path;
    Print(stderr, "sim-marlu: " + said + "\n");
    transcript_.Note(toolkit_.NowMs(), said);
  };
  window_->onDefIniNote = [](const std::string& note) {
    Print(stderr, "sim-marlu: warning: " + note + "\n");
  };
  window_->onStartFailure = [](const std::string& why) {
    Print(stderr, "sim-marlu: cannot use the channel table " + why + "\n");
  };
  signals_ = std::make_unique<SignalWatch>([this](int) { CloseOnSignal(*window_); });
  ComLink& link = window_->Link();
  if (!options_.link.empty()) {
    // Scripts read where to connect from the first line of the standard output, so it comes
    // before any transcript record there.
    link.AddListener([printed = false](const LinkEvent& event) mutable {
      if (event.kind != LinkEvent::Kind::Opened || printed) return;
      printed = true;
      Print(stdout, "link: " + std::string(event.text) + "\n");
    });
  }
  // A port chosen in the window that does not open shows no box; the reason goes here. One named
  // on the command line is told below, as start-up fails.
  link.AddListener([this](const LinkEvent& event) {
    if (event.kind != LinkEvent::Kind::OpenFailed || !started_) return;
    Print(stderr, "sim-marlu: cannot open the link on " + std::string(event.text) + ": " +
                      std::string(event.reason) + "\n");
  });
  if (!options_.log.empty()) {
    transcript_.Attach(link);
    window_->Review().AddListener([this](std::uint32_t clockMs, const PoseReview::Note& note) {
      transcript_.WriteFinding(clockMs, note.kind, note.text);
    });
  }

  if (!options_.defIni.empty()) window_->SetDefIni(options_.defIni);
  if (!options_.robot.empty()) window_->SetRobotDescription(options_.robot);
  if (!window_->Form_Load()) return false;
  // After start-up, whose own pose line is not the user's.
  if (!options_.record.empty()) window_->RecordToFile(options_.record);

  if (!options_.link.empty() && !link.OpenLink(options_.link)) {
    RobotCom2& port = window_->Port();
    const std::string why =
        port.ComOpenFailure().empty() ? port.ComErrText() : port.ComOpenFailure();
    Print(stderr, "sim-marlu: cannot open the link on " + options_.link + ": " + why + "\n");
    return false;
  }
  started_ = true;
  return true;
}

bool Program::End() {
  bool done = true;
  if (window_) {
    // The findings of the last lines still being worked out belong in the transcript, before
    // its close record.
    window_->Review().Drain();
    // Releases the port: a socket stops listening, a pseudo-terminal's link is removed.
    window_->Link().EndLink();
    // The recording was written when the window closed; this tells how that went.
    std::string error;
    std::string note;
    if (!options_.record.empty()) {
      if (!window_->FinishRecordFile(&error, &note)) {
        Print(stderr, "sim-marlu: " + error + "\n");
        done = false;
      } else if (!note.empty()) {
        Print(stderr, "sim-marlu: " + note + "\n");
      }
    }
  }
  transcript_.Stop();
  // The run goes on without its transcript, but does not end as if nothing had been lost.
  if (transcript_.Failed() || recoveryFailed_) done = false;
  return done;
}

}  // namespace marlu
