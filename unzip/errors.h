#pragma once
// The exception the engine raises; every other outcome is a result code.
#include <stdexcept>
#include <string>

namespace unzip {

// The archive's directory cannot be read ("Chyba číslo <n> v "ZIP" souboru !").
class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(int32_t number, const std::string& message) : std::runtime_error(message), number_(number) {}
  int32_t Number() const { return number_; }

 private:
  int32_t number_;
};

}  // namespace unzip
