/*
 * Splits a Markdown file into help panels and stores them by id. A panel runs from a heading with
 * ids in braces to the next such heading or the file's end.
 */
#include "help_file.h"

#include <QFile>
#include <QRegularExpression>

#include "host/root.h"

namespace kit {
namespace {

void add_panels(const QString& file, Panels& panels) {
  // "## Copying {12 13}" gives ids 12 and 13 the same panel, headed "## Copying". A heading
  // without ids does not match and stays inside the panel before it.
  const QRegularExpression heading(R"(^(#+ .*?) *\{([0-9 ]+)\} *$)",
                                   QRegularExpression::MultilineOption);
  for (auto headings = heading.globalMatch(file); headings.hasNext();) {
    const QRegularExpressionMatch found = headings.next();
    const qsizetype end = headings.hasNext() ? headings.peekNext().capturedStart() : file.size();
    const QString panel =
        found.captured(1) + file.mid(found.capturedEnd(), end - found.capturedEnd());
    for (const QString& id : found.captured(2).split(' ', Qt::SkipEmptyParts)) {
      panels.try_emplace(id.toUInt(), panel);
    }
  }
}

}  // namespace

bool read_help_file(const std::string& drive_path, Panels& panels) {
  std::filesystem::path path;
  if (host::to_host_path(drive_path, &path) != NO_ERROR) return false;
  QFile file(path);
  if (!file.open(QFile::ReadOnly | QFile::Text)) return false;
  add_panels(QString::fromUtf8(file.readAll()), panels);
  // Panels added before a read error stay in the map.
  return file.error() == QFile::NoError;
}

}  // namespace kit
