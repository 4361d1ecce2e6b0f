#include "extraction/search_run.h"
namespace extraction {
void RunSearch(const SearchSettings&, const StatusMessages&, StatusLine&, Shell&) {}
}  // namespace extraction
