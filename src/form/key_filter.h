// The key filter of the two path fields: a typed character that no path typed by hand should hold
// (quotation mark, percent sign, less-than, greater-than, question mark, vertical line) never
// enters the field. Pasted or dropped text is not typed and passes.
#pragma once

namespace form {

constexpr bool IsRefusedKey(char32_t key) {
  for (char32_t refused : U"\"%<>?|") {
    if (refused != 0 && key == refused) return true;
  }
  return false;
}

}  // namespace form
