// The key hash: the KeyHash of a key word, by which the index file finds
// a record. This rule is part of the index file format: dbcomp stores the
// hashes and dbfind computes them again from the words it is asked for.
#pragma once

#include <cstdint>
#include <string_view>

namespace format {

// The KeyHash of a word, as HashKeyWordByRule gives it, summed from a table
// of each character's value in each place.
std::int32_t HashKeyWord(std::string_view word);

// The KeyHash of a word by the rule as stated, one step at a time: of its
// first 255 characters, capital letters are kept, digits 0 to 9 become A
// to J and every other character code 26; a word of more than 10 is folded
// to its characters 1 to 6, h + 7, h + 8 and its last two, where
// h = (n - 10) div 2 (counted from 1); the codes less 64 are summed as
// base-26 digits, least significant first, from 0x80000001, wrapping in
// 32 bits. The reference that HashKeyWord is tested against.
std::int32_t HashKeyWordByRule(std::string_view word);

}  // namespace format
