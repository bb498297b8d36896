#include <QGuiApplication>
#include <cstdlib>
#include <iostream>

#include "protocol.h"
#include "requests.h"

namespace pm::agent {
namespace {

struct Request {
  std::string_view name;
  bool (*work)();
};
constexpr Request kRequests[] = {{kRender, render},
                                 {kListFormats, list_formats},
                                 {kEmpty, empty},
                                 {kOfferText, offer_text},
                                 {kOfferBitmap, offer_bitmap}};

// A display that cannot be reached is an ordinary failure, not worth a core dump.
void end_quietly_when_fatal(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) std::_Exit(EXIT_FAILURE);
}

}  // namespace

void start_qt(const char* platform) {
  static int count = 1;
  static char* arguments[] = {const_cast<char*>(kProgram), nullptr};
  qInstallMessageHandler(end_quietly_when_fatal);
  qputenv("QT_QPA_PLATFORM", platform);
  qunsetenv("SESSION_MANAGER");
  QGuiApplication::setDesktopSettingsAware(false);
  static const QGuiApplication application(count, arguments);
}

bool answer(std::string_view bytes) { return (std::cout << bytes << std::flush).good(); }

}  // namespace pm::agent

int main(int argc, char** argv) {
  for (const auto& [name, work] : pm::agent::kRequests) {
    // Qt has nothing to save, so the caller is not kept waiting while it is taken down.
    if (argc == 2 && name == argv[1]) std::_Exit(work() ? EXIT_SUCCESS : EXIT_FAILURE);
  }
  std::cerr << pm::agent::kProgram << " is started by the programs that need it.\n";
  return EXIT_FAILURE;
}
