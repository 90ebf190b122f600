// Placeholder until search and browse land.
#include "main/search.h"

#include "main/ctc.h"

namespace tc {

BrowseEnd start_search(Ui&, MainState&) { return BrowseEnd::FindScreen; }
BrowseEnd browse(Ui&, MainState&) { return BrowseEnd::FindScreen; }
bool binary_search(Ui&, MainState&, const std::string&, int) { return false; }
void browse_message(Ui&, const std::string&) {}

}  // namespace tc
