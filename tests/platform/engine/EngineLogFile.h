// The engine's log file as the tests read it back.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace tmx::test {

// The lines of the log file `path` holding `text`.
inline int LogLinesHolding(const std::string& path, const std::string& text) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  int count = 0;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (line.contains(text.c_str())) ++count;
  return count;
}

}  // namespace tmx::test
