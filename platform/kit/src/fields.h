// The widgets behind the Edit controls.
#pragma once

#include <QWidget>
#include <string_view>

#include "base/types.h"

namespace kit {

// Holds only what the code page can, and no more bytes of it than its limit.
class Field {
 public:
  virtual ~Field() = default;

  // With line feeds alone between the lines.
  virtual QString content() const = 0;
  virtual void set_content(const QString& text) = 0;

  void set_limit(u32 bytes);

 protected:
  // Takes out what the field cannot hold. What is too much goes from before the cursor, where it
  // has just been put in.
  void restrict(QString& text, int& cursor) const;

 private:
  qsizetype limit_ = 32767;
};

QWidget* make_entry_field(QWidget& dialog, std::string_view text);
QWidget* make_multi_line_field(QWidget& dialog, std::string_view text);

}  // namespace kit
