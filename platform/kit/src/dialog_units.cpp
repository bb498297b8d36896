/*
 * Works out from a font how many pels a dialog unit takes across and up, and scales positions and
 * sizes by that. With letters 8 pels wide on average and a height of 18, it is 2 across and 2.4
 * up.
 */
#include "dialog_units.h"

#include <QFontMetricsF>
#include <QtMath>

namespace kit {
namespace {

constexpr qreal kUnitsPerCharacter = 4;
// Less than eight, because templates count on three lines in 23 units.
constexpr qreal kUnitsPerLine = 7.5;

qreal average_letter_width(const QFont& font) {
  const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  return QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
    : across_(average_letter_width(font) / kUnitsPerCharacter),
      up_(qCeil(QFontMetricsF(font).height()) / kUnitsPerLine) {}

Point DialogUnits::to_pels(Point point) const {
  return {qRound(point.x * across_), qRound(point.y * up_)};
}

Dimension DialogUnits::to_pels(Dimension size) const {
  // Rounded up, so that an item is never smaller than its units ask.
  return {qCeil(size.width * across_), qCeil(size.height * up_)};
}

}  // namespace kit
