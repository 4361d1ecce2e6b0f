// The toolkit's own texts (a field's context menu, the OK of an error box) in the language of the
// interface texts, where the system has the toolkit's translation for it installed (Debian's
// qt6-translations-l10n); otherwise they stay English.
#pragma once

#include <string_view>

namespace form {

// Follows `lang` of "language.ini": "rus" is Russian; anything else leaves the toolkit English.
void FollowLanguage(std::string_view lang);

}  // namespace form
