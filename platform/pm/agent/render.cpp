// Turns a print job into a PDF.

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <iostream>
#include <sstream>

#include "protocol.h"
#include "requests.h"

namespace pm::agent {
namespace {

struct Line {
  QPoint numbers;
  QString text;
};

Line parse(const std::string& line) {
  std::istringstream fields(line);
  QPoint numbers;
  std::string text;
  std::getline((fields >> numbers.rx() >> numbers.ry()).ignore(), text);
  return {numbers, QString::fromStdString(text)};
}

void set_paper(QPdfWriter* writer, QPoint printable) {
  const QSizeF inches =
      QSizeF(printable.x() + 2 * kMargin, printable.y() + 2 * kMargin) / kPelsPerInch;
  writer->setResolution(kPelsPerInch);
  writer->setPageSize(QPageSize(inches, QPageSize::Inch));
  writer->setPageMargins({});
}

QFont fixed_pitch_font() {
  QFont font("DejaVu Sans Mono");
  font.setStyleHint(QFont::Monospace, QFont::PreferNoShaping);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setPixelSize(kCellHeight);
  return font;
}

// The text is stretched so that each character advances by exactly one cell.
void draw_run(QPainter* painter, QPoint start, QString text) {
  const QFontMetricsF metrics(painter->font(), painter->device());
  painter->setTransform(QTransform::fromTranslate(start.x(), start.y())
                            .scale(kCellWidth / metrics.horizontalAdvance('0'), 1));
  // A soft hyphen would take no cell.
  painter->drawText(0, 0, text.replace(QChar::SoftHyphen, '-'));
}

bool draw_job(QPdfWriter* writer) {
  std::string line;
  std::getline(std::cin, line);
  const auto [printable, title] = parse(line);
  set_paper(writer, printable);
  writer->setTitle(title);

  QPainter painter;
  if (!painter.begin(writer)) return false;
  painter.setFont(fixed_pitch_font());
  while (std::getline(std::cin, line)) {
    if (line.empty()) {
      if (!writer->newPage()) return false;
      continue;
    }
    const auto [start, text] = parse(line);
    draw_run(&painter, {kMargin + start.x(), kMargin + printable.y() - start.y()}, text);
  }
  return painter.end();
}

}  // namespace

bool render() {
  start_qt("offscreen");
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  QPdfWriter writer(&pdf);
  return draw_job(&writer) && answer(pdf.data().toStdString());
}

}  // namespace pm::agent
