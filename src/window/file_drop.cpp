#include "window/file_drop.h"

#include <QByteArray>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QString>
#include <QSysInfo>
#include <utility>

#include "window/application.h"

namespace form {

namespace {

constexpr char kUriListType[] = "text/uri-list";

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // With " a b\r" the first kept index is 1 and the last 3, so the length is 3 - 1 + 1 = 3: "a b".
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

std::optional<std::string> LocalPathOfUri(std::string_view uri, std::string_view hostName) {
  constexpr std::string_view kScheme = "file:";
  if (!StartsWithNoCase(uri, kScheme)) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  // Query and fragment are no part of a path; a file name holding '?' or '#' has them escaped.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost" && host != hostName) return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // An escape counts only with two hex digits after the '%': "%41" gives 4 * 16 + 1 = 65, 'A',
    // while "%4" at the end or "%zz" stays as written.
    const int high = rest[i] == '%' && i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
    if (low >= 0) {
      path += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // No file system path holds a NUL byte.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::string> LocalPathOfUriList(std::string_view uriList, std::string_view hostName) {
  while (!uriList.empty()) {
    const std::size_t end = uriList.find('\n');
    // Without a newline `end` is npos and substr takes all that is left, so a last line needs no
    // line end.
    const std::string_view line = Trimmed(uriList.substr(0, end));
    uriList = end == std::string_view::npos ? std::string_view() : uriList.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = LocalPathOfUri(line, hostName)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> LocalPathOfDrag(const QMimeData& data) {
  const QByteArray host = QSysInfo::machineHostName().toUtf8();
  const std::string_view hostName(host.constData(), static_cast<std::size_t>(host.size()));
  const QString uriListType = QString::fromLatin1(kUriListType);
  if (data.hasFormat(uriListType)) {
    const QByteArray list = data.data(uriListType);
    // A URI list naming no local file does not end the search; the text is still tried.
    if (auto path = LocalPathOfUriList(
            std::string_view(list.constData(), static_cast<std::size_t>(list.size())), hostName)) {
      return path;
    }
  }
  if (data.hasText()) {
    const QByteArray text = data.text().toUtf8();
    return LocalPathOfUriList(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())), hostName);
  }
  return std::nullopt;
}

FileDrop::FileDrop(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

void FileDrop::Serve(QLineEdit& field) {
  field.setAcceptDrops(true);
  field.installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* field = qobject_cast<QLineEdit*>(watched);
  // Drag enter and drag move events derive from QDropEvent, so the cast holds for the three types
  // let through above.
  auto* drop = static_cast<QDropEvent*>(event);
  if (field == nullptr || drop->mimeData() == nullptr) return false;
  const std::optional<std::string> path = LocalPathOfDrag(*drop->mimeData());
  if (!path) return false;
  // A copy, never a move: the file stays where it is whatever the field does with its name.
  if (drop->possibleActions() & Qt::CopyAction) {
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
  } else {
    drop->acceptProposedAction();
  }
  // Entering and moving only announce that the drop would be taken; the handler runs once, on the
  // drop itself.
  if (type == QEvent::Drop) Guard([&] { handler_(*field, *path); });
  // Stops the event here, or the field would insert the dragged text as well.
  return true;
}

}  // namespace form
