// The paper size the system is set up for, found as libpaper finds it: the
// PAPERSIZE variable, else the first word of the file PAPERCONF names or of
// /etc/papersize; none when neither says anything.
#pragma once

#include <string>
#include <string_view>

namespace ljpreview {

// A paper name the system gives, and where it was found.
struct SystemPaper {
  std::string name;    // as written there, e.g. "a4"; empty for none
  std::string source;  // "PAPERSIZE" or the file's path, for messages
};

// The paper name a papersize file holds: the first word of its first line
// that is neither blank nor a comment ('#' to the end of the line); empty
// for none.
std::string_view PaperNameInConfig(std::string_view text);

// Reads the system's paper name from the environment and the files.
SystemPaper FindSystemPaper();

}  // namespace ljpreview
