// SHA-256 (FIPS 180-4) of bytes in memory, for tests that check which files
// a reference was made from.
#pragma once
#include <string>

// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(const std::string& bytes);
