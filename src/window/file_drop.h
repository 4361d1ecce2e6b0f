// Dropping a file on a text field: a local file, offered as a URI list or as "file:" text, sets the
// field to its path as the file system spells it, bytes and all. Any other drop is left to the
// field, which inserts text as it always does; like pasting, a drop is not filtered.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLineEdit;
class QMimeData;

namespace form {

// The path of the first local file named in `uriList` (lines of URIs, "#" lines being comments,
// as in text/uri-list), percent escapes decoded to bytes; nothing when it names none. A file URI
// is local when its host is empty, "localhost" or `hostName`.
std::optional<std::string> LocalPathOfUriList(std::string_view uriList, std::string_view hostName);

// The local file a drag carries, from its URI list or, failing that, from its text.
std::optional<std::string> LocalPathOfDrag(const QMimeData& data);

class FileDrop final : public QObject {
 public:
  using Handler = std::function<void(QLineEdit& field, const std::string& path)>;

  FileDrop(Handler handler, QObject* parent);

  void Serve(QLineEdit& field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Handler handler_;
};

}  // namespace form
