#pragma once
// A font of its own for a control (face, pixel height, style, text colour), and text alignment.
#include <cstdint>
#include <string>

namespace platform::ui {

// Colours as 0x00BBGGRR.
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kNavy = 0x800000;
inline constexpr uint32_t kRed = 0x0000FF;

// Character height in pixels; the character set is always the East European one.
struct Font {
  std::string face = "Arial";
  int height = 13;
  bool bold = false;
  bool italic = false;
  uint32_t color = kBlack;
};

enum class Alignment { Left, Center, Right };

}  // namespace platform::ui
