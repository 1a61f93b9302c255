#include "ljpreview/system_paper.h"

#include <cstdlib>

#include "common/positioned_file.h"

namespace ljpreview {

namespace {

constexpr std::string_view kBlanks = " \t\r\f\v";

// A papersize file is one word; more than this is no papersize file.
constexpr std::size_t kMaxConfigBytes = 4096;

}  // namespace

std::string_view PaperNameInConfig(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    line = line.substr(0, line.find('#'));
    std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    return line.substr(0, line.find_first_of(kBlanks));
  }
  return {};
}

SystemPaper FindSystemPaper() {
  SystemPaper paper;
  const char* size = std::getenv("PAPERSIZE");
  if (size != nullptr && *size != '\0') {
    paper.name = size;
    paper.source = "PAPERSIZE";
    return paper;
  }
  const char* conf = std::getenv("PAPERCONF");
  paper.source = conf != nullptr && *conf != '\0' ? conf : "/etc/papersize";
  // A file that cannot be read names no paper, as when there is none.
  common::PositionedFile file;
  if (common::OpenPositionedFile(paper.source, file) != 0) return paper;
  std::string text(kMaxConfigBytes, '\0');
  std::size_t done = 0;
  if (common::ReadAt(file, 0, text.data(), text.size(), done) == 0) {
    text.resize(done);
    paper.name = PaperNameInConfig(text);
  }
  common::ClosePositionedFile(file);
  return paper;
}

}  // namespace ljpreview
