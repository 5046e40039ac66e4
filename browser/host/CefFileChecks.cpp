/*
 * Checks that the engine's files are present and of the expected version, and holds small
 * conversions for paths, switches, data URIs, key state and screen scale. The folder checks build
 * full paths from a folder and a list of names and add what is absent to a text that the caller
 * can pass from check to check. Relative paths are resolved against the executable's folder.
 * Version reading scans a file for a marker, packs four numbers into 64 bits and unpacks them for
 * comparison. Guarded functions report an Exception and return their failure value unless told to
 * rethrow.
 */
#include "browser/host/CefFileChecks.h"

#include <dlfcn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefLibFunctions.h"
#include "browser/host/X11KeyState.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace fs = std::filesystem;

// Cuts spaces and control characters at both ends. The unsigned comparison matters: as signed
// values, the bytes of UTF-8 letters would be negative and be cut as well. Blank text gives an
// empty string.
std::string TrimText(const std::string& aText) {
  size_t first = 0;
  size_t last = aText.size();
  while (first < last && static_cast<unsigned char>(aText[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(aText[last - 1]) <= ' ') --last;
  return aText.substr(first, last - first);
}

namespace {

constexpr const char* kLineBreak = "\r\n";

// Lets callers join folder and name by plain concatenation without doubling the slash. An empty
// path becomes "/".
std::string IncludeTrailingPathDelimiter(const std::string& aPath) {
  if (!aPath.empty() && aPath.back() == '/') return aPath;
  return aPath + '/';
}

// With an error code the filesystem call does not throw; a path that cannot be queried counts as
// absent.
bool DirectoryExists(const std::string& aPath) {
  std::error_code ec;
  return !aPath.empty() && fs::is_directory(aPath, ec);
}

// A folder that carries the file's name does not count as the file.
bool FileExists(const std::string& aPath) {
  std::error_code ec;
  return !aPath.empty() && fs::exists(aPath, ec) && !fs::is_directory(aPath, ec);
}

// Joins without adding a slash, so aFolder must already end in one.
std::vector<std::string> PathsInFolder(const std::string& aFolder, const std::vector<std::string>& aNames) {
  std::vector<std::string> paths;
  paths.reserve(aNames.size());
  for (const auto& name : aNames) paths.push_back(aFolder + name);
  return paths;
}

// The missing text when a whole folder is absent: the old text trimmed, a line
// break, then every path of the check on its own line.
void ListAllAsMissing(const std::vector<std::string>& aPaths, std::string& aMissingFiles) {
  std::string text = TrimText(aMissingFiles) + kLineBreak;
  for (const auto& path : aPaths) text += path + kLineBreak;
  aMissingFiles = std::move(text);
}

bool CheckFolderFiles(const std::string& aFolder, const std::vector<std::string>& aNames,
                      std::string& aMissingFiles) {
  // An empty folder means the executable's folder, never the working folder.
  const std::string source = aFolder.empty() ? GetModulePath() : aFolder;
  std::string dir;
  const bool exists = GetAbsoluteDirPath(source, dir);
  const auto paths = PathsInFolder(dir, aNames);
  // With the folder present, only the files that are absent are added. Without it, the paths are
  // all listed and the disk is not asked for each of them.
  if (exists) return CheckFilesExist(paths, aMissingFiles);
  ListAllAsMissing(paths, aMissingFiles);
  return false;
}

// Items are trimmed and empty ones dropped: "en-US, ,de" gives "en-US" and "de".
std::vector<std::string> SplitCommaText(const std::string& aText) {
  std::vector<std::string> items;
  size_t start = 0;
  // After a trailing comma start equals the size. That is still a valid position for substr, which
  // then yields an empty item that is dropped.
  while (start <= aText.size()) {
    const size_t comma = aText.find(',', start);
    const size_t end = comma == std::string::npos ? aText.size() : comma;
    std::string item = TrimText(aText.substr(start, end - start));
    if (!item.empty()) items.push_back(std::move(item));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

bool StartsWithNoCase(const std::string& aText, const std::string& aPrefix) {
  if (aText.size() < aPrefix.size()) return false;
  for (size_t i = 0; i < aPrefix.size(); ++i) {
    // std::tolower is defined only for unsigned char values and EOF, so a plain char with a
    // negative value must not reach it.
    const auto a = static_cast<unsigned char>(aText[i]);
    const auto b = static_cast<unsigned char>(aPrefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// The number after aPos in "a.b.c.d"; advances aPos past it and a dot.
bool ReadVersionNumber(const std::string& aText, size_t& aPos, std::uint16_t& aNumber) {
  unsigned long value = 0;
  size_t digits = 0;
  // The limit of six digits keeps value far from overflow, while still letting numbers above 65535
  // be seen and refused below.
  while (aPos < aText.size() && aText[aPos] >= '0' && aText[aPos] <= '9' && digits < 6) {
    value = value * 10 + static_cast<unsigned long>(aText[aPos] - '0');
    ++aPos;
    ++digits;
  }
  if (digits == 0 || value > 0xFFFF) return false;
  aNumber = static_cast<std::uint16_t>(value);
  if (aPos < aText.size() && aText[aPos] == '.') ++aPos;
  return true;
}

// Reads the file chunk by chunk and offers the text behind each occurrence of
// the marker (at most 32 characters) to aAccept until it takes one: the
// marker's characters may also stand in a file without a version behind them
// (any binary that carries these checks), before the marker itself.
template <class Accept>
bool FindMarkerText(std::istream& aIn, const std::string& aMarker, Accept&& aAccept) {
  constexpr size_t kChunk = 1 << 20;
  constexpr size_t kTail = 32;
  std::string window;
  std::string chunk(kChunk, '\0');
  size_t from = 0;  // where the search goes on in the window
  for (;;) {
    aIn.read(chunk.data(), static_cast<std::streamsize>(kChunk));
    const auto got = static_cast<size_t>(aIn.gcount());
    window.append(chunk.data(), got);
    // A short read marks the end of the file. If the size is an exact multiple of the chunk, one
    // more read returns 0 bytes and ends the search.
    const bool ended = got < kChunk;
    size_t pending = std::string::npos;  // an occurrence whose text comes with the next chunk
    for (size_t at = window.find(aMarker, from); at != std::string::npos; at = window.find(aMarker, from)) {
      const size_t text = at + aMarker.size();
      if (!ended && window.size() - text < kTail) {
        pending = at;
        break;
      }
      if (aAccept(window.substr(text, kTail))) return true;
      // After a refused occurrence the search moves on by a single character, so an overlapping
      // occurrence is found too.
      from = at + 1;
    }
    if (ended) return false;
    // Keeps enough of the window for a marker that straddles two chunks.
    size_t keep = window.size() > aMarker.size() ? window.size() - aMarker.size() : 0;
    // The waiting occurrence becomes the start of the window and is found again at position 0 once
    // the next chunk is appended.
    if (pending != std::string::npos) keep = pending;
    window.erase(0, keep);
    // from is an index into the window, so it shifts by the number of erased characters.
    from = from > keep ? from - keep : 0;
  }
}

// "a.b.c.d" as the four 16-bit parts of a file version, most significant
// first.
bool ParseFileVersion(const std::string& aText, std::uint64_t& aVersion) {
  size_t pos = 0;
  TFileVersionInfo v;
  if (!ReadVersionNumber(aText, pos, v.MajorVer) || !ReadVersionNumber(aText, pos, v.MinorVer) ||
      !ReadVersionNumber(aText, pos, v.Release) || !ReadVersionNumber(aText, pos, v.Build))
    return false;
  aVersion = (std::uint64_t{v.MajorVer} << 48) | (std::uint64_t{v.MinorVer} << 32) |
             (std::uint64_t{v.Release} << 16) | std::uint64_t{v.Build};
  return true;
}

}  // namespace

// Reads the arguments from the proc file system, so no argc and argv have to be handed down from
// main. An unreadable file gives an empty list.
std::vector<std::string> ProgramArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  // Each argument ends in a zero byte. An empty argument in the middle is kept as an empty string,
  // which preserves the positions.
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());  // the program itself
  return args;
}

// The list is built on the first call and lives until the program ends, so callers may hold the
// reference.
const std::vector<std::string>& CefLibraryFileNames() {
  static const std::vector<std::string> names = {LIBCEF_DLL};
  return names;
}

const std::vector<std::string>& CefResourceFileNames() {
  static const std::vector<std::string> names(std::begin(CEF_RESOURCE_FILES), std::end(CEF_RESOURCE_FILES));
  return names;
}

// An empty source succeeds with an empty result. Otherwise aRsltPath is filled even when the
// answer is false; CheckFolderFiles needs it then to list the missing paths.
bool GetAbsoluteDirPath(const std::string& aSrcPath, std::string& aRsltPath) {
  if (aSrcPath.empty()) {
    aRsltPath.clear();
    return true;
  }
  aRsltPath = IncludeTrailingPathDelimiter(CustomAbsolutePath(aSrcPath));
  return DirectoryExists(aRsltPath);
}

bool CheckFilesExist(const std::vector<std::string>& aList, std::string& aMissingFiles) {
  bool result = true;
  try {
    for (const auto& entry : aList) {
      // Empty entries are skipped. The loop goes on after a missing file so that the caller gets
      // the whole list, appended to the text already there.
      if (!entry.empty() && !FileExists(entry)) {
        result = false;
        aMissingFiles += entry + kLineBreak;
      }
    }
  } catch (const Exception& e) {
    if (CustomExceptionHandler("CheckFilesExist", e)) throw;
    result = false;
  }
  return result;
}

bool CheckDLLs(const std::string& aFrameworkDirPath, std::string& aMissingFiles) {
  try {
    return CheckFolderFiles(aFrameworkDirPath, CefLibraryFileNames(), aMissingFiles);
  } catch (const Exception& e) {
    // After a report without a rethrow, control falls through to the false below: a check that
    // could not finish counts as failed.
    if (CustomExceptionHandler("CheckDLLs", e)) throw;
  }
  return false;
}

bool CheckResources(const std::string& aResourcesDirPath, std::string& aMissingFiles,
                    const std::vector<std::string>& aResourceFiles) {
  try {
    // With no names there is nothing to miss, so the folder itself is not looked at.
    if (aResourceFiles.empty()) return true;
    return CheckFolderFiles(aResourcesDirPath, aResourceFiles, aMissingFiles);
  } catch (const Exception& e) {
    if (CustomExceptionHandler("CheckResources", e)) throw;
  }
  return false;
}

bool CheckLocales(const std::string& aLocalesDirPath, std::string& aMissingFiles,
                  const std::string& aLocalesRequired, const std::string& aLocalesFolder) {
  try {
    const std::string folder = aLocalesDirPath.empty()
                                   ? GetModulePath() + aLocalesFolder + '/'
                                   : IncludeTrailingPathDelimiter(CustomAbsolutePath(aLocalesDirPath));
    // An empty request selects the default list. Each name becomes one file, so "de" is looked up
    // as "de.pak" in the folder.
    auto names = SplitCommaText(aLocalesRequired.empty() ? CEF_DEFAULT_LOCALES : aLocalesRequired);
    std::vector<std::string> paths;
    for (const auto& name : names) paths.push_back(folder + name + ".pak");
    if (DirectoryExists(folder)) return CheckFilesExist(paths, aMissingFiles);
    ListAllAsMissing(paths, aMissingFiles);
  } catch (const Exception& e) {
    if (CustomExceptionHandler("CheckLocales", e)) throw;
  }
  return false;
}

// Asks a loaded library which resource files and locales folder it uses. Both exported functions
// are optional; where one is absent or answers null, the field keeps the value the struct starts
// with.
TEngineFiles EngineFilesOf(void* aLibrary) {
  TEngineFiles files;
  // On Linux dlsym takes a null handle as the default search scope, so without this test symbols
  // from elsewhere in the process could answer.
  if (aLibrary == nullptr) return files;
  using Answer = const char* (*)();
  const auto resources = reinterpret_cast<Answer>(::dlsym(aLibrary, "tmx_engine_resource_files"));
  const auto locales = reinterpret_cast<Answer>(::dlsym(aLibrary, "tmx_engine_locales_folder"));
  const char* names = resources != nullptr ? resources() : nullptr;
  // The names are separated by '\n'. Empty lines are skipped, and the last name needs no break
  // behind it: "a.pak\n\nb.pak" gives two entries.
  for (const char* line = names; line != nullptr && *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    const std::string name = end != nullptr ? std::string(line, end) : std::string(line);
    if (!name.empty()) files.ResourceFiles.push_back(name);
    line = end != nullptr ? end + 1 : nullptr;
  }
  const char* folder = locales != nullptr ? locales() : nullptr;
  if (folder != nullptr) files.LocalesFolder = folder;
  return files;
}

bool CheckSubprocessPath(const std::string& aSubprocessPath, std::string& aMissingFiles) {
  try {
    // An empty path means that no separate program is set, which passes the check.
    if (aSubprocessPath.empty() || FileExists(CustomAbsolutePath(aSubprocessPath))) return true;
    // Adds the file name alone: for "/opt/app/helper" the new line reads "helper".
    aMissingFiles = TrimText(aMissingFiles) + kLineBreak + fs::path(aSubprocessPath).filename().string();
  } catch (const Exception& e) {
    if (CustomExceptionHandler("CheckSubprocessPath", e)) throw;
  }
  return false;
}

// Returns 0 when the file cannot be opened, holds no marker with a version behind it, or a
// reported exception ended the search. GetDLLVersion takes 0 as failure.
std::uint64_t GetExtendedFileVersion(const std::string& aFileName) {
  try {
    std::ifstream in(aFileName, std::ios::binary);
    if (!in) {
      // Must come directly after the failed open, because it reads errno.
      OutputLastErrorMessage();
      return 0;
    }
    std::uint64_t version = 0;
    // The lambda stores the version as a side effect; its false sends the search on to the next
    // occurrence of the marker.
    if (FindMarkerText(in, CEF_VERSION_MARKER_PREFIX,
                       [&](const std::string& aText) { return ParseFileVersion(aText, version); }))
      return version;
    OutputDebugMessage("GetExtendedFileVersion : no version marker in " + aFileName);
  } catch (const Exception& e) {
    if (CustomExceptionHandler("GetExtendedFileVersion", e)) throw;
  }
  return 0;
}

void UInt64ToFileVersionInfo(std::uint64_t aVersion, TFileVersionInfo& aVersionInfo) {
  // The casts keep the low 16 bits of each shifted value: 0x0078000100080005 >> 32 is 0x00780001,
  // which leaves 1 as the minor number.
  aVersionInfo.MajorVer = static_cast<std::uint16_t>(aVersion >> 48);
  aVersionInfo.MinorVer = static_cast<std::uint16_t>(aVersion >> 32);
  aVersionInfo.Release = static_cast<std::uint16_t>(aVersion >> 16);
  aVersionInfo.Build = static_cast<std::uint16_t>(aVersion);
}

// aVersionInfo is written only on success.
bool GetDLLVersion(const std::string& aDLLFile, TFileVersionInfo& aVersionInfo) {
  try {
    if (!FileExists(aDLLFile)) return false;
    const std::uint64_t version = GetExtendedFileVersion(aDLLFile);
    if (version == 0) return false;
    UInt64ToFileVersionInfo(version, aVersionInfo);
    return true;
  } catch (const Exception& e) {
    if (CustomExceptionHandler("GetDLLVersion", e)) throw;
  }
  return false;
}

// All four numbers must be equal; a newer version fails just like an older one or an unreadable
// file.
bool CheckDLLVersion(const std::string& aDLLFile, std::uint16_t aMajor, std::uint16_t aMinor,
                     std::uint16_t aRelease, std::uint16_t aBuild) {
  TFileVersionInfo v;
  return GetDLLVersion(aDLLFile, v) && v.MajorVer == aMajor && v.MinorVer == aMinor &&
         v.Release == aRelease && v.Build == aBuild;
}

std::string FileVersionInfoToString(const TFileVersionInfo& aVersionInfo) {
  return std::to_string(aVersionInfo.MajorVer) + '.' + std::to_string(aVersionInfo.MinorVer) + '.' +
         std::to_string(aVersionInfo.Release) + '.' + std::to_string(aVersionInfo.Build);
}

bool GetDLLHeaderMachine(const std::string& aDLLFile, std::uint16_t& aMachine) {
  aMachine = 0;
  try {
    std::ifstream in(aDLLFile, std::ios::binary);
    if (!in) return false;
    // ELF identification (16 bytes), e_type (2), e_machine (2).
    unsigned char header[20] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // A file shorter than the 20 bytes needed here cannot be judged.
    if (in.gcount() != static_cast<std::streamsize>(sizeof header)) return false;
    if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') return false;
    const unsigned char data = header[5];  // 1 little-endian, 2 big-endian
    // Byte 5 tells the order of bytes 18 and 19: 3E 00 in a little-endian file and 00 3E in a
    // big-endian one both give 62.
    if (data == 1)
      aMachine = static_cast<std::uint16_t>(header[18] | (header[19] << 8));
    else if (data == 2)
      aMachine = static_cast<std::uint16_t>((header[18] << 8) | header[19]);
    else
      return false;
    return true;
  } catch (const Exception& e) {
    // Keeps the rule that a false answer leaves aMachine at 0.
    aMachine = 0;
    if (CustomExceptionHandler("GetDLLHeaderMachine", e)) throw;
  }
  return false;
}

bool Is32BitProcess() {
  return sizeof(void*) == 4;
}

bool CustomPathIsRelative(const std::string& aPath) {
  return aPath.empty() || aPath.front() != '/';
}

// Linux has no network path form of its own.
bool CustomPathIsUNC(const std::string& aPath) {
  (void)aPath;
  return false;
}

bool CustomPathCanonicalize(const std::string& aOriginalPath, std::string& aCanonicalPath) {
  aCanonicalPath.clear();
  if (aOriginalPath.empty() || aOriginalPath.size() > PATH_MAX || CustomPathIsUNC(aOriginalPath))
    return false;
  // Works on the text alone: "/a/b/../c" becomes "/a/c" whether or not it exists, and symbolic
  // links are not followed.
  aCanonicalPath = fs::path(aOriginalPath).lexically_normal().string();
  return !aCanonicalPath.empty();
}

// A relative path starts at the executable's folder, not at the working folder, so the result does
// not depend on where the program was started. If canonicalizing fails, the joined path is used as
// it stands.
std::string CustomAbsolutePath(const std::string& aPath, bool aMustExist) {
  if (aPath.empty()) return {};
  std::string path = CustomPathIsRelative(aPath) ? GetModulePath() + aPath : aPath;
  std::string canonical;
  if (CustomPathCanonicalize(path, canonical)) path = canonical;
  // With aMustExist only an existing folder passes; a path to a file gives an empty string.
  if (aMustExist && !DirectoryExists(path)) return {};
  return path;
}

// Follows the kernel's link to the running program, which does not depend on the first argument.
// The result ends in '/', or is empty when the link cannot be read.
std::string GetModulePath() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

bool GetCommandLineSwitchValue(const std::string& aKey, std::string& aValue) {
  return FindCommandLineSwitchValue(ProgramArguments(), aKey, aValue);
}

bool FindCommandLineSwitchValue(const std::vector<std::string>& aArguments, const std::string& aKey,
                                std::string& aValue) {
  const std::string prefix = "--" + aKey + "=";
  const auto& args = aArguments;
  // Searches from the end so that the last setting wins: "--lang=de --lang=fr" gives "fr". The
  // name is compared without case and the value keeps its case. "--lang=" counts as found with an
  // empty value, while a bare "--lang" does not match.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    if (StartsWithNoCase(*it, prefix)) {
      aValue = it->substr(prefix.size());
      return true;
    }
  }
  return false;
}

std::string CefBase64Encode(const void* aData, std::size_t aDataSize) {
  if (!CefLibLoaded()) return {};
  return CefStringFreeAndGet(cef_base64encode(aData, aDataSize));
}

std::string CefUriEncode(const std::string& aText, bool aUsePlus) {
  if (!CefLibLoaded()) return {};
  const CefStringView text(aText);
  return CefStringFreeAndGet(cef_uriencode(text, aUsePlus ? 1 : 0));
}

std::string CefGetDataURI(const void* aData, std::size_t aSize, const std::string& aMimeType,
                          const std::string& aCharset) {
  std::string result = "data:" + aMimeType;
  if (!aCharset.empty()) result += ";charset=" + aCharset;
  // Base64 text can contain '+', '/' and '=', so it is URI-encoded before it goes into the result.
  result += ";base64," + CefUriEncode(CefBase64Encode(aData, aSize), false);
  return result;
}

// The text is labelled utf-8 without conversion, so aString must already be UTF-8. An empty text
// gives an empty result without the "data:" head.
std::string CefGetDataURI(const std::string& aString, const std::string& aMimeType) {
  if (aString.empty()) return {};
  return CefGetDataURI(aString.data(), aString.size(), aMimeType, "utf-8");
}

bool CefIsKeyDown(int aWparam) {
  if (const auto down = X11IsKeyDown(aWparam)) return *down;
  // No X display: the toolkit tells only its keyboard modifiers; every other key reads as not held.
  if (QGuiApplication::instance() == nullptr) return false;
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  switch (aWparam) {
    case VK_SHIFT:
      return mods.testFlag(Qt::ShiftModifier);
    case VK_CONTROL:
      return mods.testFlag(Qt::ControlModifier);
    case VK_MENU:
      return mods.testFlag(Qt::AltModifier);
    default:
      return false;
  }
}

// Without an X display (offscreen, Wayland) the toolkit does not expose the
// lock keys' state, so no key reads as toggled there.
bool CefIsKeyToggled(int aWparam) {
  return X11IsKeyToggled(aWparam).value_or(false);
}

// Shift, Control and the buttons are read from the bits of aWparam. Alt and the lock keys are
// asked from the keyboard, so they show the state at the time of this call.
std::uint32_t GetCefMouseModifiers(std::uint32_t aWparam) {
  std::uint32_t result = EVENTFLAG_NONE;
  if (aWparam & MK_SHIFT) result |= EVENTFLAG_SHIFT_DOWN;
  if (aWparam & MK_CONTROL) result |= EVENTFLAG_CONTROL_DOWN;
  if (CefIsKeyDown(VK_MENU)) result |= EVENTFLAG_ALT_DOWN;
  if (aWparam & MK_LBUTTON) result |= EVENTFLAG_LEFT_MOUSE_BUTTON;
  if (aWparam & MK_MBUTTON) result |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
  if (aWparam & MK_RBUTTON) result |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
  if (CefIsKeyToggled(VK_CAPITAL)) result |= EVENTFLAG_CAPS_LOCK_ON;
  if (CefIsKeyToggled(VK_NUMLOCK)) result |= EVENTFLAG_NUM_LOCK_ON;
  return result;
}

// The flags are translated one by one, because the two sets give link and move different values.
// Other bits are dropped.
void DropEffectToDragOperation(std::uint32_t aEffect, std::uint32_t& aAllowedOps) {
  aAllowedOps = DRAG_OPERATION_NONE;
  if (aEffect & DROPEFFECT_COPY) aAllowedOps |= DRAG_OPERATION_COPY;
  if (aEffect & DROPEFFECT_LINK) aAllowedOps |= DRAG_OPERATION_LINK;
  if (aEffect & DROPEFFECT_MOVE) aAllowedOps |= DRAG_OPERATION_MOVE;
}

void DragOperationToDropEffect(std::uint32_t aDragOperations, std::uint32_t& aEffect) {
  aEffect = DROPEFFECT_NONE;
  if (aDragOperations & DRAG_OPERATION_COPY) aEffect |= DROPEFFECT_COPY;
  if (aDragOperations & DRAG_OPERATION_LINK) aEffect |= DROPEFFECT_LINK;
  if (aDragOperations & DRAG_OPERATION_MOVE) aEffect |= DROPEFFECT_MOVE;
}

bool GetWindowsMajorMinorVersion(std::uint32_t& aMajorVersion, std::uint32_t& aMinorVersion) {
  aMajorVersion = 0;
  aMinorVersion = 0;
  try {
    utsname name{};
    if (::uname(&name) != 0) return false;
    unsigned major = 0;
    unsigned minor = 0;
    // On Linux this reads the kernel release: "6.8.0-generic" gives 6 and 8. One number is enough;
    // the minor then stays 0.
    if (std::sscanf(name.release, "%u.%u", &major, &minor) < 1) return false;
    aMajorVersion = major;
    aMinorVersion = minor;
    return true;
  } catch (const Exception& e) {
    if (CustomExceptionHandler("GetWindowsMajorMinorVersion", e)) throw;
  }
  return false;
}

bool RunningWindows10OrNewer() {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  return GetWindowsMajorMinorVersion(major, minor) && major > 9;
}

bool GetDPIForHandle(std::uintptr_t aHandle, std::uint32_t& aDPI) {
  aDPI = 0;
  if (aHandle == 0) return false;
  try {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    // Only a live widget of this program is asked.
    auto* widget = reinterpret_cast<QWidget*>(aHandle);
    // Compares addresses only, so a handle whose widget is gone is refused without being
    // dereferenced. This test must stay ahead of the first use of widget.
    if (!QApplication::allWidgets().contains(widget)) return false;
    const int dpi = widget->logicalDpiX();
    if (dpi <= 0) return false;
    aDPI = static_cast<std::uint32_t>(dpi);
    return true;
  } catch (const Exception& e) {
    if (CustomExceptionHandler("GetDPIForHandle", e)) throw;
  }
  return false;
}

int GetScreenDPI() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      return static_cast<int>(std::lround(screen->logicalDotsPerInchX()));
  }
  // Without a GUI application or a primary screen, 96 makes GetDeviceScaleFactor return 1.
  return 96;
}

float GetDeviceScaleFactor() {
  // 96 dots per inch count as scale 1, so 144 gives 1.5.
  return static_cast<float>(GetScreenDPI()) / 96.0f;
}

int DeviceToLogical(int aValue, double aDeviceScaleFactor) {
  // floor rounds the same way on both sides of zero: at scale 1.5, 100 becomes 66 and -1 becomes
  // -1, where a plain cast would give 0. The factor must be above zero.
  return static_cast<int>(std::floor(aValue / aDeviceScaleFactor));
}

// Changes the event in place, so it must run once per event; a second call would scale the
// position again.
void DeviceToLogical(TCefMouseEvent& aEvent, double aDeviceScaleFactor) {
  aEvent.x = DeviceToLogical(aEvent.x, aDeviceScaleFactor);
  aEvent.y = DeviceToLogical(aEvent.y, aDeviceScaleFactor);
}

void DeviceToLogical(QPoint& aPoint, double aDeviceScaleFactor) {
  aPoint.setX(DeviceToLogical(aPoint.x(), aDeviceScaleFactor));
  aPoint.setY(DeviceToLogical(aPoint.y(), aDeviceScaleFactor));
}

}  // namespace tmx
