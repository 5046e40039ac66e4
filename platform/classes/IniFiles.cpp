/*
 * Keeps an INI file as a list of text lines and finds sections and keys by scanning them, so
 * comments, blank lines and order survive a change. Operations reload the lines from disk first.
 * Line indexes from FindSection and FindKey therefore hold only until the next reload or edit.
 * Changes edit the list and pass it to Save, which writes a temporary file and renames it over the
 * original. The typed reads and writes convert to and from text on top of ReadString and
 * WriteString.
 */
#include "platform/classes/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/classes/Classes.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/SysUtils.h"

namespace tmx {

namespace {

// "[name]" (blanks around allowed); `name` is what stands between the brackets.
bool ParseSectionHeader(const std::string& line, std::string& name) {
  // The first "]" closes the name and the rest of the line is ignored: "[ Main ] x" gives "Main".
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] != '[') return false;
  const size_t close = trimmed.find(']');
  if (close == std::string::npos) return false;
  name = Trim(std::string_view(trimmed).substr(1, close - 1));
  return true;
}

// "key=value"; comments and lines without "=" are not keys.
bool ParseKeyLine(const std::string& line, std::string& key, std::string* value) {
  const std::string trimmed = TrimLeft(line);
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[') return false;
  // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c". FindKey passes a null
  // value pointer when it needs only the name.
  const size_t eq = trimmed.find('=');
  if (eq == std::string::npos) return false;
  key = TrimRight(std::string_view(trimmed).substr(0, eq));
  if (value) {
    *value = Trim(std::string_view(trimmed).substr(eq + 1));
    // One matching pair of quotes is removed, after trimming, so blanks inside the quotes are
    // kept. A lone quote character is too short to be a pair and stays as it is.
    if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
        value->back() == value->front())
      *value = value->substr(1, value->size() - 2);
  }
  return true;
}

bool HasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

// Sets `out` only on success, so callers may leave their variable uninitialised. The whole text
// must be used up: "12a" fails, and so does an empty text.
bool ParseInteger(std::string text, int& out) {
  text = Trim(text);
  bool negative = false;
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  int base = 10;
  if (text.compare(pos, 1, "$") == 0) {
    base = 16;
    pos += 1;
  } else if (text.compare(pos, 2, "0x") == 0 || text.compare(pos, 2, "0X") == 0) {
    base = 16;
    pos += 2;
  }
  // from_chars accepts a minus itself, so without this test "--5" or "$-5" would get through.
  if (pos >= text.size() || text[pos] == '-') return false;  // one sign only
  // 64 bits leave room to negate and to check the range afterwards: "-2147483648" is read as
  // 2147483648 first, which an int cannot hold.
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (negative) value = -value;
  // Hexadecimal values name 32 bits ("$FFFFFFFF" is -1).
  if (base == 16 && !negative && value > INT32_MAX && value <= UINT32_MAX)
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  Refresh();
}

// Reads the file again before every operation, so that several objects (and
// other programs) share one file. Its time and size cannot tell whether it
// changed: a rewrite within one tick of the file system's clock keeps both.
void TIniFile::Refresh() {
  // The state is reset before the file is opened, so a missing or unreadable file leaves an empty
  // list and not the lines of an earlier read.
  lines_.clear();
  bom_ = false;
  lineBreak_.assign(1, '\n');
  readError_ = 0;
  std::string text;
  FILE* f = std::fopen(fileName_.c_str(), "rb");
  if (!f) {
    // A missing file reads as empty; any other failure leaves every read its default.
    if (errno != ENOENT && errno != ENOTDIR) readError_ = errno;
    return;
  }
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  if (std::ferror(f)) readError_ = errno != 0 ? errno : EIO;
  std::fclose(f);
  if (readError_ != 0) return;
  // The byte order mark is taken off so that a "[" on the first line is still the first character;
  // Save puts it back.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    bom_ = true;
    text.erase(0, 3);
  }
  // One CR LF anywhere selects that ending for the whole file, so a file with mixed endings
  // becomes uniform at the next Save.
  if (text.find("\r\n") != std::string::npos) lineBreak_ = "\r\n";
  size_t start = 0;
  // CR LF, a lone LF and a lone CR each end a line. A final break adds no empty line: "a\r\nb\n"
  // gives "a" and "b".
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines_.push_back(text.substr(start, end - start));
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
      start = end + 2;
    else
      start = end + 1;
  }
}

// Writes the lines in memory over the file, so callers must have called Refresh in the same
// operation. The last line also gets a line break. On failure the temporary file is removed and
// the error is raised.
void TIniFile::Save() {
  if (readError_ != 0)
    throw EIniFileException("Unable to write to " + fileName_ + ": " + std::strerror(readError_));
  std::string text = bom_ ? "\xEF\xBB\xBF" : "";
  for (const std::string& line : lines_) {
    text += line;
    text += lineBreak_;
  }
  // A name of its own per write, so that writers in other threads or
  // processes never share the temporary file.
  static std::atomic<unsigned> writes{0};
  // A link is followed, so that the rename replaces the file it names, not the link.
  std::string target = fileName_;
  if (char* real = ::realpath(fileName_.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  // The temporary file stands in the same directory as the target, because rename cannot move a
  // file to another file system.
  const std::string temp =
      target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(writes.fetch_add(1));
  struct stat original {};
  const bool exists = ::stat(target.c_str(), &original) == 0;
  // Private until it has the original's permissions: the file may hold passwords.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, exists ? 0600 : 0644);
  bool ok = fd >= 0;
  int err = ok ? 0 : errno;
  if (ok) {
    // fchmod is not subject to the umask, unlike the mode given to open, so the new file gets the
    // original's exact permission bits.
    if (exists) ::fchmod(fd, original.st_mode & 07777);
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from `done`. An interrupted call
    // is simply repeated.
    while (ok && done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        err = errno;
      } else {
        done += static_cast<size_t>(n);
      }
    }
    // On disk before it replaces the original, so that a crash leaves the old
    // file or the new one, never an empty one.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) {  // EINVAL: a file system without it
      ok = false;
      err = errno;
    }
    // A delayed write error can surface at close, so its result counts too. An earlier error is
    // kept, as it names the first cause.
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
      ok = false;
      err = errno;
    }
    if (!ok) ::unlink(temp.c_str());
  }
  if (!ok) throw EIniFileException("Unable to write to " + fileName_ + ": " + std::strerror(err));
}

// Returns the line index of the first header with this name, or -1. Later sections of the same
// name are not seen by reads and writes.
int TIniFile::FindSection(const std::string& section) const {
  const std::string wanted = Trim(section);
  std::string name;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (ParseSectionHeader(lines_[i], name) && SameText(name, wanted)) return static_cast<int>(i);
  return -1;
}

// Returns the index one past the section's last line: the next header, or the number of lines.
// With "[A]", "x=1", "", "[B]" and header 0 the result is 3. `header` must not be -1, which would
// start the scan at the first line.
int TIniFile::SectionEnd(int header) const {
  std::string name;
  for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size(); ++i)
    if (ParseSectionHeader(lines_[i], name)) return static_cast<int>(i);
  return static_cast<int>(lines_.size());
}

// Stops at the section's end, so an equal key in the next section is never found. Of duplicate
// keys the first one counts.
int TIniFile::FindKey(int header, const std::string& ident) const {
  const std::string wanted = Trim(ident);
  std::string key;
  for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
    if (ParseKeyLine(lines_[static_cast<size_t>(i)], key, nullptr) && SameText(key, wanted)) return i;
  return -1;
}

// Accepts the -1 of FindSection, so callers can chain the two without a check. `value` is changed
// only when the key is found.
bool TIniFile::KeyValue(int header, const std::string& ident, std::string& value) {
  const int line = header < 0 ? -1 : FindKey(header, ident);
  if (line < 0) return false;
  std::string key;
  return ParseKeyLine(lines_[static_cast<size_t>(line)], key, &value);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) {
  Refresh();
  std::string value;
  return KeyValue(FindSection(section), ident, value) ? value : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  const std::string key = Trim(ident);
  // These checks run before anything is read or changed. A key starting with ";" or "[" would be
  // written but then read back as a comment or a header.
  if (key.empty() || key.find('=') != std::string::npos || key[0] == ';' || key[0] == '[' ||
      HasLineBreak(key) || HasLineBreak(section) || section.find(']') != std::string::npos ||
      HasLineBreak(value))
    throw EIniFileException("Invalid section, key or value for " + fileName_);
  Refresh();
  const std::string line = key + "=" + value;
  int header = FindSection(section);
  if (header < 0) {
    // A new section goes at the end of the file, directly followed by its first key. This string
    // hides the outer `header` index inside the block.
    std::string header(1, '[');
    header += Trim(section);
    header += ']';
    lines_.push_back(std::move(header));
    lines_.push_back(line);
  } else if (const int existing = FindKey(header, key); existing >= 0) {
    // Keep the key as it was spelled in the file.
    std::string oldKey;
    ParseKeyLine(lines_[static_cast<size_t>(existing)], oldKey, nullptr);
    lines_[static_cast<size_t>(existing)] = oldKey + "=" + value;
  } else {
    // After the section's last key, so that blank lines and comments before
    // the next section stay with it.
    int insertAt = header + 1;
    std::string someKey;
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
      if (ParseKeyLine(lines_[static_cast<size_t>(i)], someKey, nullptr)) insertAt = i + 1;
    lines_.insert(lines_.begin() + insertAt, line);
  }
  Save();
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) {
  int value;
  // The empty default does not parse as a number, so a missing key, an empty value and a malformed
  // one all end in `def`.
  return ParseInteger(ReadString(section, ident, ""), value) ? value : def;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) {
  int value;
  return ParseInteger(ReadString(section, ident, ""), value) ? value != 0 : def;
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TIniFile::ReadFloat(const std::string& section, const std::string& ident, double def) {
  std::string text = Trim(ReadString(section, ident, ""));
  // The comma counts as a decimal separator only when there is no point: "1,5" reads as 1.5, while
  // "1,234.5" keeps its comma, fails to parse and gives the default.
  if (text.find('.') == std::string::npos) {
    const size_t comma = text.find(',');
    if (comma != std::string::npos) text[comma] = '.';
  }
  // from_chars does not accept a leading plus, so it is removed first.
  if (!text.empty() && text[0] == '+') {
    text.erase(0, 1);
    if (!text.empty() && text[0] == '-') return def;  // one sign only
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return def;
  return value;
}

void TIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
  char buffer[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, so
  // 0.1 is written as "0.1". It does not depend on the locale and always uses a point.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  WriteString(section, ident, std::string(buffer, ec == std::errc() ? end : buffer));
}

TDateTime TIniFile::ReadDateTime(const std::string& section, const std::string& ident, TDateTime def) {
  TDateTime value;
  return TryStrToDateTime(ReadString(section, ident, ""), value) ? value : def;
}

void TIniFile::WriteDateTime(const std::string& section, const std::string& ident, TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

bool TIniFile::SectionExists(const std::string& section) {
  Refresh();
  return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) {
  Refresh();
  const int header = FindSection(section);
  // A key with an empty value exists too, which ReadString with an empty default could not tell
  // apart from a missing one.
  return header >= 0 && FindKey(header, ident) >= 0;
}

void TIniFile::ReadSection(const std::string& section, TStrings& strings) {
  Refresh();
  // EndUpdate must match BeginUpdate on every path, so the handler below calls it before passing
  // the exception on. A missing section leaves the list empty.
  strings.BeginUpdate();
  try {
    strings.Clear();
    const int header = FindSection(section);
    std::string key;
    if (header >= 0)
      for (int i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (ParseKeyLine(lines_[static_cast<size_t>(i)], key, nullptr)) strings.Add(key);
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

void TIniFile::ReadSections(TStrings& strings) {
  Refresh();
  strings.BeginUpdate();
  try {
    strings.Clear();
    std::vector<std::string> seen;
    std::string name;
    for (const std::string& line : lines_) {
      if (!ParseSectionHeader(line, name)) continue;
      bool duplicate = false;
      // Names that differ only in letter case are one section, listed once in the spelling that
      // comes first.
      for (const std::string& s : seen) duplicate = duplicate || SameText(s, name);
      if (duplicate) continue;
      seen.push_back(name);
      strings.Add(name);
    }
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
  // The keys go into a list of their own, then each value is fetched through ReadString, which
  // reloads the file every time. The values therefore come without their enclosing quotes.
  TStringList keys;
  ReadSection(section, keys);
  strings.BeginUpdate();
  try {
    strings.Clear();
    for (int i = 0; i < keys.Count(); ++i) strings.Add(keys[i] + "=" + ReadString(section, keys[i], ""));
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

void TIniFile::EraseSection(const std::string& section) {
  Refresh();
  bool changed = false;
  // Removes every section of this name, each with its comments up to the next header. The search
  // starts again after each round because erasing shifts the line indexes.
  for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
    lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
    changed = true;
  }
  if (changed) Save();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  Refresh();
  const int header = FindSection(section);
  const int line = header < 0 ? -1 : FindKey(header, ident);
  // Nothing found means nothing written, so the file keeps its time stamp. Only the first of
  // several equal keys is removed.
  if (line < 0) return;
  lines_.erase(lines_.begin() + line);
  Save();
}

void TIniFile::UpdateFile() {
  Refresh();
  struct stat info {};
  // The check keeps this call from creating a file that does not exist.
  if (::stat(fileName_.c_str(), &info) == 0) Save();
}

}  // namespace tmx
