#pragma once
// The parts of a Windows program file (PE) that lie outside its sections and that the system's resource
// update calls do not move: an Authenticode signature (the certificate table, appended at the end and
// named by data directory 4) and the COFF symbol table with its string table (named by the file header).
// A copy of the installer is taken apart before its resources are written and put together after, so
// that the package is a well-formed program that binutils and the signing tools read.
#include <cstdint>
#include <string>

namespace pkgtool {

struct PeTail {
  std::string symbols;  // the symbol table and its string table, as they were; empty when none
  uint32_t symbolCount = 0;
};

// Takes the signature off the image (the program is changed, so it no longer holds) and moves the
// symbol table out of it into tail. False with a readable error when the image is not a PE program or
// those parts are not at its end, where linkers and signing tools put them.
bool DetachTail(std::string& image, PeTail& tail, std::string& error);

// Appends the symbol table at the image's end, points the file header at it and sets the image's
// checksum. False with a readable error when the image is not a PE program.
bool AttachTail(std::string& image, const PeTail& tail, std::string& error);

// Whether the image carries a certificate table (a signature, valid or not).
bool HasSignature(const std::string& image);

// The PE checksum of the image as the system computes it (the checksum field itself left out).
unsigned PeChecksum(const std::string& image);

}  // namespace pkgtool
