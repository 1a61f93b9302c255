// The Failure a piece of code throws, caught in the test: failures are
// checked in process, by the Site and number they carry.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/run_error.h"

namespace test_support {

// Runs `body` and returns the Failure it throws. When it throws none, the
// test fails and the result has number -1.
template <typename Body>
common::Failure FailureOf(Body&& body) {
  try {
    body();
  } catch (const common::Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no Failure was thrown";
  common::Failure none;
  none.number = -1;
  return none;
}

// As FailureOf, with what `body` wrote to standard error in `errors`: the
// message of a failure that is reported where it happens.
template <typename Body>
common::Failure FailureOf(Body&& body, std::string& errors) {
  testing::internal::CaptureStderr();
  common::Failure failure = FailureOf(body);
  errors = testing::internal::GetCapturedStderr();
  return failure;
}

// Whether `text` matches the regular expression `pattern` somewhere, read
// as a death test reads what the child wrote.
inline testing::AssertionResult Matches(const std::string& text,
                                        const std::string& pattern) {
  if (testing::internal::RE::PartialMatch(text,
                                          testing::internal::RE(pattern))) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "\"" << text << "\" does not match " << pattern;
}

// Whether `a` and `b` are the same call site.
inline bool SameSite(common::Site a, common::Site b) {
  return a.segment == b.segment && a.offset == b.offset;
}

// Whether the command line's message of `failure` for `program` matches
// the regular expression `pattern` somewhere.
inline testing::AssertionResult MessageMatches(const common::Failure& failure,
                                               const char* program,
                                               const std::string& pattern) {
  return Matches(common::FailureMessage(failure, program), pattern);
}

}  // namespace test_support
