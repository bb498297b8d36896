// Error diffusion of a full-HD picture, beside Qt's.
#include <QImage>
#include <random>
#include <vector>

#include "comparison.h"
#include "kvxutil.h"

namespace {

constexpr GBM_SIZE kSize{1920, 1080};

// Smooth shades with some grain, as in a photograph.
QImage picture() {
  QImage image(kSize.width, kSize.height, QImage::Format_RGB32);
  std::minstd_rand random;
  // `at` stays below `of`, so a shade is at most 223 + 31 = 254 and fits its byte. The generator
  // starts from its default seed on every call, which gives both sides the same picture.
  const auto shade = [&](int at, int of) {
    return at * 224 / of + static_cast<int>(random() % 32);
  };
  for (int y = 0; y < kSize.height; ++y) {
    for (int x = 0; x < kSize.width; ++x) {
      image.setPixel(
          x, y, qRgb(shade(x, kSize.width), shade(y, kSize.height), shade((x + y) % 500, 500)));
    }
  }
  return image;
}

void ours(benchmark::State& state, decltype(gbm_errdiff_666)* convert) {
  // Converted outside the timed loop. A row takes 1920 * 3 = 5760 bytes, a multiple of four, so
  // QImage puts no padding between rows.
  const QImage source = picture().convertToFormat(QImage::Format_BGR888);
  std::vector<u8> result(kSize.width * kSize.height);
  while (state.KeepRunning()) convert(&kSize, source.constBits(), result.data());
}
BENCHMARK_CAPTURE(ours, cube, gbm_errdiff_666)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours, vga, gbm_errdiff_VGA)->Unit(benchmark::kMillisecond);

void qt(benchmark::State& state) {
  const QImage source = picture();
  while (state.KeepRunning()) {
    benchmark::DoNotOptimize(
        source.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither));
  }
}
BENCHMARK(qt)->Unit(benchmark::kMillisecond);

}  // namespace

std::vector<bench::Comparison> bench::comparisons() {
  // Both cases are held against the same Qt benchmark; 0.5 asks for at most half its time.
  return {{"gbm_errdiff_666, 1920 x 1080 / QImage's diffusion", "ours/cube", "qt", 0.5},
          {"gbm_errdiff_VGA, 1920 x 1080 / QImage's diffusion", "ours/vga", "qt", 1.0}};
}
