// Incompressible test data that is the same on every run: size bytes from a seeded generator.
#pragma once

#include <cstddef>
#include <random>
#include <string>

inline std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}
