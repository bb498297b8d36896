// The palettes, and the tables that spare the converters every division and distance.
#pragma once

#include <algorithm>
#include <array>
#include <utility>

#include "kvxutil/colours.h"

namespace util {

// The channels of a colour, or of an error, in the order of a pixel's bytes.
using Colour = std::array<int, 3>;
enum Channel { kBlue, kGreen, kRed };

constexpr Colour rgb(int red, int green, int blue) { return {blue, green, red}; }

// What an error hands on to the pixels around it.
struct Shares {
  i16 ahead;
  i16 below_behind;
  i16 below;
  i16 below_ahead;
};

constexpr Shares shares_of(int error) {
  const auto sixteenths = [error](int count) { return static_cast<i16>(count * error >> 4); };
  Shares shares{.ahead = sixteenths(7), .below_behind = sixteenths(3), .below = sixteenths(5)};
  shares.below_ahead = static_cast<i16>(error - shares.ahead - shares.below_behind - shares.below);
  return shares;
}

namespace vga {

constexpr Colour kPalette[] = {
    rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
    rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(128, 128, 128),
    rgb(204, 204, 204), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
    rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255),
};
enum : u8 { kDarkGrey = 7, kLightGrey = 8, kWhite = 15, kColours = 16 };

// The table knows a colour by the high hexadecimal digit of each channel: 0xRGB.
constexpr int digits_of(const Colour& colour) {
  return (colour[kRed] >> 4) << 8 | (colour[kGreen] >> 4) << 4 | colour[kBlue] >> 4;
}

constexpr int squared_distance(const Colour& from, const Colour& to) {
  const int blue = from[kBlue] - to[kBlue];
  const int green = from[kGreen] - to[kGreen];
  const int red = from[kRed] - to[kRed];
  return blue * blue + green * green + red * red;
}

constexpr u8 nearest_to(const Colour& colour) {
  std::pair<int, u8> best{squared_distance(colour, kPalette[0]), 0};
  for (u8 index = 1; index < kColours; ++index) {
    const int distance = squared_distance(colour, kPalette[index]);
    if (distance < best.first) best = {distance, index};
  }
  return best.second;
}

// By distance alone most pale colours would turn grey. So only near-greys do, and the others lose
// their weakest channel first, which keeps their hue.
constexpr u8 choose(Colour colour) {
  constexpr int kPaleFrom = 0x50;
  constexpr int kLightFrom = 0xA0;
  constexpr int kNearWhite = 19000;

  int& weakest = *std::min_element(colour.begin(), colour.end());
  if (weakest < kPaleFrom) return nearest_to(colour);

  const int strongest = std::max({colour[kBlue], colour[kGreen], colour[kRed]});
  const int middle = colour[kBlue] + colour[kGreen] + colour[kRed] - weakest - strongest;
  const int ascending = digits_of(rgb(weakest, middle, strongest));
  for (const int grey : {0x788, 0x888, 0x889, 0x899}) {
    if (ascending == grey) return kDarkGrey;
  }
  for (const int grey : {0xBCC, 0xBCD, 0xBDD, 0xCCC, 0xCCD, 0xCCE, 0xCDD, 0xDDD}) {
    if (ascending == grey) return kLightGrey;
  }
  if (weakest >= kLightFrom && squared_distance(colour, kPalette[kWhite]) < kNearWhite) {
    return kWhite;
  }
  weakest = 0;
  return nearest_to(colour);
}

constexpr auto kTable = [] {
  std::array<u8, 0x1000> table{};
  for (int digits = 0; digits < std::ssize(table); ++digits) {
    table[digits] = choose(rgb(digits >> 4 & 0xF0, digits & 0xF0, digits << 4 & 0xF0));
  }
  return table;
}();

}  // namespace vga

namespace cube {

constexpr int kLevels = 6;
constexpr int kColours = kLevels * kLevels * kLevels;
constexpr int kLevelStep = 255 / (kLevels - 1);

constexpr u8 index_of(const Colour& levels) {
  return (levels[kRed] * kLevels + levels[kGreen]) * kLevels + levels[kBlue];
}

struct Entry {
  u8 level;
  u8 remainder;  // what the value has above the start of its level
  Shares shares;
};

// By the value of a channel: a byte plus the error carried to it, which is never negative and
// never above 43.
constexpr auto kTable = [] {
  constexpr int kLargestRemainder = 42;
  std::array<Entry, 300> table{};
  for (int value = 0; value < std::ssize(table); ++value) {
    const int level = std::min(kLevels * value / 256, kLevels - 1);
    const int start = (256 * level + kLevels - 1) / kLevels;
    const int remainder = std::min(value - start, kLargestRemainder);
    table[value] = {static_cast<u8>(level), static_cast<u8>(remainder), shares_of(remainder)};
  }
  return table;
}();

}  // namespace cube

}  // namespace util
