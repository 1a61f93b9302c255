// Test support: an argv built from strings, for the command-line parsers.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct TestArguments {
  std::vector<std::string> storage;
  std::vector<char*> argv;  // points into storage, ends with a null
  int argc() const { return static_cast<int>(storage.size()); }
};

// Makes `arguments` the command line `program` followed by `args`.
inline void SetArguments(TestArguments& arguments, const std::string& program,
                         const std::vector<std::string>& args) {
  arguments.storage = args;
  arguments.storage.insert(arguments.storage.begin(), program);
  arguments.argv.clear();
  for (std::string& a : arguments.storage) arguments.argv.push_back(a.data());
  arguments.argv.push_back(nullptr);
}

}  // namespace test_support
