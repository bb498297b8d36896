#include "kvxutil/colours.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "colour_tables.h"

namespace util {
namespace {

constexpr int kChannels = 3;
constexpr int kSourceBits = 24;

// The palette entry chosen for a pixel, and what that leaves for other pixels to make up.
struct Choice {
  u8 index;
  Colour error;
  std::array<Shares, kChannels> shares;
};

// A target says how a pixel is chosen, and how it is put into a row of zeros.
struct VgaTarget {
  static constexpr int kBits = 4;

  static Choice choose(Colour wanted) {
    for (int& channel : wanted) channel = std::clamp(channel, 0, 255);
    Choice choice{.index = vga::kTable[vga::digits_of(wanted)]};
    for (int c = 0; c < kChannels; ++c) {
      choice.error[c] = wanted[c] - vga::kPalette[choice.index][c];
      choice.shares[c] = shares_of(choice.error[c]);
    }
    return choice;
  }

  static void put(u8* row, std::ptrdiff_t x, u8 index) {
    row[x >> 1] |= x & 1 ? index : index << kBits;
  }
};

struct CubeTarget {
  static constexpr int kBits = 8;

  static Choice choose(const Colour& wanted) {
    Choice choice{};
    Colour levels{};
    for (int c = 0; c < kChannels; ++c) {
      const cube::Entry& entry = cube::kTable[wanted[c]];
      levels[c] = entry.level;
      choice.error[c] = entry.remainder;
      choice.shares[c] = entry.shares;
    }
    choice.index = cube::index_of(levels);
    return choice;
  }

  static void put(u8* row, std::ptrdiff_t x, u8 index) { row[x] = index; }
};

// One row of the source, and the row of the result that it becomes.
struct Row {
  const u8* source;
  u8* result;
  std::ptrdiff_t width;
};

std::ptrdiff_t row_length(std::ptrdiff_t width, int bits) { return (width * bits + 31) / 32 * 4; }

template <typename Target, typename Convert>
void for_each_row(const GBM_SIZE& size, const u8* source, u8* result, Convert convert) {
  if (size.width <= 0) return;
  Row row{source, result, size.width};
  for (i32 y = 0; y < size.height; ++y) {
    std::fill_n(row.result, (row.width * Target::kBits + 7) / 8, 0);
    convert(row);
    row.source += row_length(row.width, kSourceBits);
    row.result += row_length(row.width, Target::kBits);
  }
}

// Passes each pixel's whole error to the pixel on its right.
template <typename Target>
void carry_along(Row row) {
  Colour wanted{};
  for (std::ptrdiff_t x = 0; x < row.width; ++x) {
    for (int c = 0; c < kChannels; ++c) wanted[c] += row.source[x * kChannels + c];
    const Choice choice = Target::choose(wanted);
    Target::put(row.result, x, choice.index);
    wanted = choice.error;
  }
}

using Error = std::array<i16, kChannels>;

// Travels in the direction of `step`. Ahead of it `errors` holds what the row above left for this
// one; behind it, what this row leaves for the next. It has a pixel of margin at either end.
template <typename Target>
void diffuse(Row row, Error* errors, std::ptrdiff_t step) {
  const std::ptrdiff_t first = step > 0 ? 0 : row.width - 1;
  const std::ptrdiff_t end = first + step * row.width;
  Colour wanted{};
  Colour below{};
  Colour below_behind{};
  for (std::ptrdiff_t x = first; x != end; x += step) {
    for (int c = 0; c < kChannels; ++c) wanted[c] += row.source[x * kChannels + c] + errors[x][c];
    const Choice choice = Target::choose(wanted);
    Target::put(row.result, x, choice.index);

    for (int c = 0; c < kChannels; ++c) {
      const Shares& shares = choice.shares[c];
      errors[x - step][c] = below_behind[c] + shares.below_behind;
      below_behind[c] = x == first ? 0 : below[c] + shares.below;  // the first pixel drops it
      below[c] = shares.below_ahead;
      wanted[c] = shares.ahead;
    }
  }
  std::copy(below_behind.begin(), below_behind.end(), errors[end - step].begin());
}

template <typename Target>
bool diffuse_serpentine(const GBM_SIZE& size, const u8* source, u8* result) {
  if (size.width <= 0 || size.height <= 0) return true;
  const std::unique_ptr<Error[]> errors(new (std::nothrow) Error[std::size_t{2} + size.width]());
  if (!errors) return false;

  std::ptrdiff_t step = 1;
  for_each_row<Target>(size, source, result, [&](Row row) {
    diffuse<Target>(row, &errors[1], step);
    step = -step;
  });
  return true;
}

RGB2 palette_entry(const Colour& colour) {
  return {.bBlue = static_cast<u8>(colour[kBlue]),
          .bGreen = static_cast<u8>(colour[kGreen]),
          .bRed = static_cast<u8>(colour[kRed])};
}

}  // namespace
}  // namespace util

using namespace util;

i32 gbm_pal_VGA(RGB2 palette[16]) {
  std::transform(std::begin(vga::kPalette), std::end(vga::kPalette), palette, palette_entry);
  return vga::kColours;
}

i32 gbm_pal_666(RGB2 palette[256]) {
  using cube::kLevels, cube::kLevelStep;
  std::fill_n(palette, 256, RGB2{});
  for (int index = 0; index < cube::kColours; ++index) {
    Colour colour = rgb(index / kLevels / kLevels, index / kLevels % kLevels, index % kLevels);
    for (int& level : colour) level *= kLevelStep;
    palette[index] = palette_entry(colour);
  }
  return cube::kColours;
}

void gbm_quick_VGA(const GBM_SIZE* size, const u8* source, u8* result) {
  for_each_row<VgaTarget>(*size, source, result, carry_along<VgaTarget>);
}

void gbm_quick_666(const GBM_SIZE* size, const u8* source, u8* result) {
  for_each_row<CubeTarget>(*size, source, result, carry_along<CubeTarget>);
}

BOOL gbm_errdiff_VGA(const GBM_SIZE* size, const u8* source, u8* result) {
  return diffuse_serpentine<VgaTarget>(*size, source, result);
}

BOOL gbm_errdiff_666(const GBM_SIZE* size, const u8* source, u8* result) {
  return diffuse_serpentine<CubeTarget>(*size, source, result);
}
