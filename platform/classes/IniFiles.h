// INI files with the rules of the Windows profile functions: sections and
// keys compare without regard to letter case (accented letters included),
// blanks around keys and values are dropped, a value enclosed in matching
// single or double quotes loses them, and lines starting with ";" are comments.
// The file is UTF-8 text; every change is written at once (to a temporary file
// that then replaces the original), keeping comments and blank lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classes/Exception.h"
#include "platform/classes/Object.h"
#include "platform/classes/Types.h"

namespace tmx {

class TStrings;

class EIniFileException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EIniFileException"; }
};

class TIniFile : public TObject {
 public:
  // The file need not exist; it is created by the first write.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const noexcept { return fileName_; }

  // A missing section or key gives the default; a key written with an empty
  // value gives the empty text.
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def);
  // Raises EIniFileException when the file cannot be written or when a name
  // or value would break the file's line structure (line breaks, "=" in a
  // key, "]" in a section name, an empty key).
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);

  // Decimal or hexadecimal ("$1F", "0x1F"); anything else gives the default.
  int ReadInteger(const std::string& section, const std::string& ident, int def);
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  // An integer value: 0 is false, any other true; anything else gives the default.
  bool ReadBool(const std::string& section, const std::string& ident, bool def);
  // Written as "1" and "0".
  void WriteBool(const std::string& section, const std::string& ident, bool value);
  // "." or "," as the decimal separator.
  double ReadFloat(const std::string& section, const std::string& ident, double def);
  void WriteFloat(const std::string& section, const std::string& ident, double value);
  // Text in the program's date and time format ("dd/mm/yyyy hh:nn:ss"); a
  // value that does not read as one gives the default.
  TDateTime ReadDateTime(const std::string& section, const std::string& ident, TDateTime def);
  void WriteDateTime(const std::string& section, const std::string& ident, TDateTime value);

  bool SectionExists(const std::string& section);
  bool ValueExists(const std::string& section, const std::string& ident);
  // Fills `strings` with the keys of a section / the section names / the
  // section's "key=value" lines.
  void ReadSection(const std::string& section, TStrings& strings);
  void ReadSections(TStrings& strings);
  void ReadSectionValues(const std::string& section, TStrings& strings);

  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);
  // Writes the file as it stands (changes are already written; this renews it).
  void UpdateFile();

 private:
  void Refresh();
  void Save();
  int FindSection(const std::string& section) const;
  int SectionEnd(int header) const;
  int FindKey(int header, const std::string& ident) const;
  bool KeyValue(int header, const std::string& ident, std::string& value);

  std::string fileName_;
  std::vector<std::string> lines_;
  std::string lineBreak_ = "\n";
  bool bom_ = false;
  // The error that kept an existing file from being read (0: none). Writes
  // then refuse, so that the file is never replaced by what little was read.
  int readError_ = 0;
};

}  // namespace tmx
