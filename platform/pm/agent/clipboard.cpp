// The X display's clipboard. A Wayland desktop keeps its own in step with it, and would let no
// program without a focused window use that one.

#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <iostream>
#include <sstream>

#include "formats.h"
#include "requests.h"

namespace pm::agent {
namespace {

QClipboard& connect_to_clipboard() {
  start_qt("xcb");
  return *QGuiApplication::clipboard();
}

QByteArray input() {
  std::ostringstream bytes;
  bytes << std::cin.rdbuf();
  return QByteArray::fromStdString(bytes.str());
}

// Takes the clipboard, says so through the pipe, and serves it for as long as it is ours.
bool hold(void (*put)(QClipboard&), int report) {
  if (setsid() < 0 || chdir("/") != 0) return false;
  QClipboard& clipboard = connect_to_clipboard();
  put(clipboard);
  if (!clipboard.ownsClipboard() || write(report, "", 1) != 1) return false;

  QObject::connect(&clipboard, &QClipboard::dataChanged, [&clipboard] {
    if (!clipboard.ownsClipboard()) QCoreApplication::exit();
  });
  return QCoreApplication::exec() == 0;
}

// The parent ends as soon as the child holds the clipboard, or has failed to.
bool offer(void (*put)(QClipboard&)) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  if (fork() == 0) return hold(put, ends[1]);
  close(ends[1]);
  char held = 0;
  return read(ends[0], &held, 1) == 1;
}

}  // namespace

bool list_formats() { return answer(formats_in(*connect_to_clipboard().mimeData())); }

// Taking the clipboard first spares asking its owner, who may be busy.
bool empty() {
  QClipboard& clipboard = connect_to_clipboard();
  clipboard.setText("");
  clipboard.clear();
  return true;
}

bool offer_text() {
  return offer([](QClipboard& clipboard) { clipboard.setText(QString::fromUtf8(input())); });
}

bool offer_bitmap() {
  return offer([](QClipboard& clipboard) {
    const QImage image = QImage::fromData(input(), "PPM");
    if (!image.isNull()) clipboard.setImage(image);
  });
}

}  // namespace pm::agent
