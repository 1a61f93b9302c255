/*
 * Matches paper names exactly, case included, against the two constant geometries and empties a
 * page's characters.
 */
#include "ljpreview/page_model.h"

namespace ljpreview {

const Paper* FindPaper(std::string_view name) {
  if (name == kLetterPaper.name) return &kLetterPaper;
  if (name == kA4Paper.name) return &kA4Paper;
  return nullptr;
}

void ClearPage(Page& page) { page.chars.clear(); }

}  // namespace ljpreview
