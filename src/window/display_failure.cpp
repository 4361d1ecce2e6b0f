#include "window/display_failure.h"

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace form {

namespace {

struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

std::vector<HeldMessage>& Held() {
  static std::vector<HeldMessage> held;
  return held;
}

// The toolkit's own threads may log while the connection is being made.
std::mutex& HeldLock() {
  static std::mutex lock;
  return lock;
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Whatever the toolkit could not do while connecting, the user can only fix by giving the
    // program a display; its own words, about plugins and reinstalling, would mislead.
    std::fwrite(kNoDisplayMessage.data(), 1, kNoDisplayMessage.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  const std::lock_guard<std::mutex> guard(HeldLock());
  Held().push_back({type, context.file ? context.file : "",
                    context.function ? context.function : "",
                    context.category ? context.category : "", context.line, text});
}

}  // namespace

DisplayFailure::DisplayFailure() : previous_(qInstallMessageHandler(Hold)), watching_(true) {}

DisplayFailure::~DisplayFailure() { Connected(); }

void DisplayFailure::Connected() {
  if (!watching_) return;
  watching_ = false;
  qInstallMessageHandler(previous_);
  std::vector<HeldMessage> held;
  {
    const std::lock_guard<std::mutex> guard(HeldLock());
    held.swap(Held());
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(message.file.empty() ? nullptr : message.file.c_str(),
                                     message.line,
                                     message.function.empty() ? nullptr : message.function.c_str(),
                                     message.category.empty() ? nullptr : message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
}

}  // namespace form
