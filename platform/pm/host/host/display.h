// The process's connection to the display, which is its QApplication, and what goes to it.
#pragma once

#include <QPixmap>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "host/root.h"
#include "pm/resources.h"

namespace host {

// Connects the process for good, unless it is connected; the caller then becomes the display's
// thread. False, and silent, when there is no display.
bool connect_display();

bool display_connected();

// Only the display's thread may touch widgets.
bool on_display_thread();

// Between the code page and Qt. A text that the code page cannot hold has no answer.
inline QString to_qstring(std::string_view text) { return QString::fromStdString(to_utf8(text)); }
inline std::optional<std::string> from_qstring(const QString& text) {
  return from_utf8(text.toStdString());
}

// Null when the picture is damaged.
QPixmap to_pixmap(const ImageResource& image);

}  // namespace host
