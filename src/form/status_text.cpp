#include "form/status_text.h"

namespace form {

void DecodingStatusLine::SetText(std::string_view text) {
  // The message before the read part is ours and UTF-8 already; only the rest is the user's.
  std::string_view message;
  for (const std::string* prefix : {&messages_.found, &messages_.savedIn}) {
    if (!prefix->empty() && text.starts_with(*prefix) && prefix->size() > message.size()) {
      message = text.substr(0, prefix->size());
    }
  }
  const std::string_view read = text.substr(message.size());
  if (texts::IsValidUtf8(read)) {
    shown_.SetText(text);
    return;
  }
  decoded_.assign(message);
  decoded_ += texts::DecodeForWindow(read, fallback_);
  shown_.SetText(decoded_);
}

}  // namespace form
