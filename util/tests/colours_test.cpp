#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kvxutil.h"

namespace {

using Bytes = std::vector<u8>;

constexpr u8 kUntouched = 0xEE;

std::size_t row_length(int width, int bits) { return (width * bits + 31) / 32 * 4; }

int vga_index(int red, int green, int blue) {
  const GBM_SIZE size{1, 1};
  const u8 pixel[4] = {u8(blue), u8(green), u8(red)};
  u8 result[4] = {};
  gbm_quick_VGA(&size, pixel, result);
  return result[0] >> 4;
}

// The index for a pixel's values (blue, green, red), which it turns into their errors.
int choose_vga(int* value) {
  for (int c = 0; c < 3; ++c) value[c] = std::clamp(value[c], 0, 255);
  RGB2 palette[16];
  gbm_pal_VGA(palette);
  const int index = vga_index(value[2], value[1], value[0]);
  value[0] -= palette[index].bBlue;
  value[1] -= palette[index].bGreen;
  value[2] -= palette[index].bRed;
  return index;
}

int choose_in_cube(int* value) {
  constexpr int kStarts[] = {0, 43, 86, 128, 171, 214};
  int index = 0;
  for (int c = 2; c >= 0; --c) {
    const int level = std::min(6 * value[c] / 256, 5);
    index = index * 6 + level;
    value[c] = std::min(value[c] - kStarts[level], 42);
  }
  return index;
}

// The conversion done the slow and plain way, on a whole picture of numbers with margins.
Bytes model(GBM_SIZE size, const Bytes& source, int bits, bool diffuse) {
  Bytes result(row_length(size.width, bits) * size.height, kUntouched);
  const int stride = (size.width + 2) * 3;
  std::vector<int> values(stride * (size.height + 1));
  for (int y = 0; y < size.height; ++y) {
    u8* row = &result[y * row_length(size.width, bits)];
    std::fill_n(row, (size.width * bits + 7) / 8, 0);
    const int ahead = diffuse && y % 2 == 1 ? -3 : 3;
    for (int n = 0; n < size.width; ++n) {
      const int x = ahead > 0 ? n : size.width - 1 - n;
      int* value = &values[y * stride + (x + 1) * 3];
      for (int c = 0; c < 3; ++c) value[c] += source[y * row_length(size.width, 24) + x * 3 + c];
      const int index = bits == 4 ? choose_vga(value) : choose_in_cube(value);
      row[x * bits / 8] |= bits == 4 && x % 2 == 0 ? index << 4 : index;

      for (int* error = value; error < value + 3; ++error) {
        const int seven = 7 * *error >> 4, five = 5 * *error >> 4, three = 3 * *error >> 4;
        error[ahead] += diffuse ? seven : *error;
        if (!diffuse) continue;
        error[stride - ahead] += three;
        error[stride] += n == 0 ? 0 : five;
        error[stride + ahead] += *error - seven - five - three;
      }
    }
  }
  return result;
}

void convert(GBM_SIZE size, const Bytes& source, int bits, bool diffuse, Bytes* result) {
  if (diffuse) {
    EXPECT_TRUE(
        (bits == 4 ? gbm_errdiff_VGA : gbm_errdiff_666)(&size, source.data(), result->data()));
  } else {
    (bits == 4 ? gbm_quick_VGA : gbm_quick_666)(&size, source.data(), result->data());
  }
}

constexpr std::pair<int, bool> kConverters[] = {{4, false}, {4, true}, {8, false}, {8, true}};

TEST(Colours, ConvertersGiveTheModelsBytes) {
  std::mt19937 random;
  for (const GBM_SIZE size :
       {GBM_SIZE{1, 1}, {1, 5}, {2, 3}, {3, 2}, {37, 21}, {64, 9}, {33001, 3}}) {
    // Runs of the extremes drive the errors to their limits.
    Bytes source(row_length(size.width, 24) * size.height);
    for (std::size_t at = 0; at < source.size(); ++at) {
      source[at] = at / 200 % 3 == 1 ? at / 600 % 2 * 255 : random();
    }
    for (const auto& [bits, diffuse] : kConverters) {
      const Bytes expected = model(size, source, bits, diffuse);
      Bytes result(expected.size(), kUntouched);
      convert(size, source, bits, diffuse, &result);
      EXPECT_TRUE(result == expected) << size.width << " wide, " << bits << " bits, " << diffuse;
    }
  }
}

TEST(Colours, AnEmptySizeWritesNothing) {
  for (const GBM_SIZE size : {GBM_SIZE{0, 2}, {2, 0}, {-3, 2}, {2, -3}, {-3, -3}}) {
    for (const auto& [bits, diffuse] : kConverters) {
      Bytes result(64, kUntouched);
      convert(size, Bytes(64), bits, diffuse, &result);
      EXPECT_THAT(result, testing::Each(kUntouched));
    }
  }
}

TEST(Colours, OnlyNearGreysTurnGrey) {
  const auto index_of = [](int rgb) {
    return vga_index(rgb >> 4 & 0xF0, rgb & 0xF0, rgb << 4 & 0xF0);
  };
  const std::pair<int, int> cases[] = {{0x444, 0},  {0x500, 1},  {0xC00, 9},  {0x888, 7},
                                       {0xAAA, 3},  {0xCC9, 11}, {0xCCA, 15}, {0xCCB, 8},
                                       {0x8CC, 14}, {0xF85, 3},  {0xEEE, 15}};
  for (const auto& [rgb, index] : cases) EXPECT_EQ(index_of(rgb), index) << std::hex << rgb;

  u32 checksum = 0;
  for (int rgb = 0; rgb <= 0xFFF; ++rgb) checksum = checksum * 31 + index_of(rgb);
  EXPECT_EQ(checksum, 0x4E05F44C);
}

TEST(Colours, TheCubesPaletteRunsBlueFastestAndEndsInBlack) {
  std::vector<RGB2> palette(256, {1, 1, 1, 1});
  EXPECT_EQ(gbm_pal_666(palette.data()), 216);
  EXPECT_THAT(palette[36 * 1 + 6 * 2 + 3], testing::FieldsAre(153, 102, 51, 0));
  EXPECT_THAT(palette[215], testing::FieldsAre(255, 255, 255, 0));
  EXPECT_THAT(palette[255], testing::FieldsAre(0, 0, 0, 0));
}

}  // namespace
