// The application object's cache clean-up and its view of the engine's
// sub-processes (read from /proc).
#include "browser/host/CefApplicationCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <thread>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

namespace fs = std::filesystem;

namespace {

bool SameTextNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Names are compared without regard to case; a null list keeps nothing.
bool Kept(const std::vector<std::string>* aKeep, const std::string& aName) {
  if (aKeep == nullptr) return false;
  for (const std::string& name : *aKeep) {
    if (SameTextNoCase(name, aName)) return true;
  }
  return false;
}

// A lone "/" survives, so the root does not turn into an empty path; "/a//" becomes "/a".
std::string WithoutTrailingDelimiter(std::string aPath) {
  while (aPath.size() > 1 && aPath.back() == '/') aPath.pop_back();
  return aPath;
}

bool DirectoryExists(const std::string& aPath) {
  std::error_code ec;
  return !aPath.empty() && fs::is_directory(aPath, ec);
}

bool FileExists(const std::string& aPath) {
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(aPath, ec));
}

const std::vector<std::string>& CookieNames() {
  // The keep list for clean-ups that spare the cookies. DeleteDirContents applies it by bare name
  // at every depth, so it covers the cache folder and its network folder alike.
  static const std::vector<std::string> names = {CEF_COOKIES_FILE, CEF_COOKIES_JOURNAL_FILE,
                                                 CEF_LOCAL_PREFS_FILE};
  return names;
}

// Whether any cookie file is still in the folder (or its "Network" folder).
bool HoldsCookies(const std::string& aDirectory) {
  const std::string network = aDirectory + "/" + CEF_NETWORK_FOLDER + "/";
  return FileExists(aDirectory + "/" + CEF_LOCAL_PREFS_FILE) || FileExists(network + CEF_COOKIES_FILE) ||
         FileExists(network + CEF_COOKIES_JOURNAL_FILE);
}

}  // namespace

// Empties the folder but leaves the folder itself. A folder that does not exist counts as success,
// and the first entry that cannot be removed ends the work.
bool DeleteDirContents(const std::string& aDirectory, const std::vector<std::string>* aKeep) {
  bool result = true;
  if (!DirectoryExists(aDirectory)) return result;
  try {
    // The entries are collected first, because removing files while a directory iterator is
    // running leaves it unspecified what the iterator still returns.
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(aDirectory)) entries.push_back(entry);
    for (const auto& entry : entries) {
      if (!result) break;
      const std::string name = entry.path().filename().string();
      const std::string path = aDirectory + "/" + name;
      std::error_code ec;
      // A symbolic link to a folder takes the other branch: only the link is removed and the
      // contents of its target are left alone.
      if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
        // A folder that still holds kept files stays, and so does "Network".
        if (!DeleteDirContents(path, aKeep)) {
          result = false;
        } else if (name != CEF_NETWORK_FOLDER && fs::is_empty(path, ec)) {
          result = fs::remove(path, ec) && !ec;
        }
      } else if (!Kept(aKeep, name)) {
        result = fs::remove(path, ec) && !ec;
      }
    }
  } catch (const std::exception& e) {
    CustomExceptionHandler("DeleteDirContents", e);
  }
  return result;
}

// True only if every file was there and was removed; a missing one makes the result false, but the
// rest are still tried.
bool DeleteFileList(const std::vector<std::string>& aFiles) {
  std::size_t deleted = 0;
  try {
    for (const std::string& file : aFiles) {
      std::error_code ec;
      if (FileExists(file) && fs::remove(file, ec) && !ec) ++deleted;
    }
  } catch (const std::exception& e) {
    CustomExceptionHandler("DeleteFileList", e);
  }
  return deleted == aFiles.size();
}

// True only if every name was moved. Missing or failing files are skipped, and a file whose move
// fails stays in the source, where HoldsCookies can find it.
bool MoveFileList(const std::vector<std::string>& aNames, const std::string& aSrcDirectory,
                  const std::string& aDstDirectory) {
  if (aSrcDirectory.empty() || aDstDirectory.empty()) return false;
  try {
    const std::string source = WithoutTrailingDelimiter(aSrcDirectory) + "/";
    const std::string destination = WithoutTrailingDelimiter(aDstDirectory) + "/";
    std::error_code ec;
    if (!DirectoryExists(source)) return false;
    // Creates one level only: the parent of the destination must already exist.
    if (!DirectoryExists(destination) && !fs::create_directory(destination, ec)) return false;
    std::size_t moved = 0;
    for (const std::string& name : aNames) {
      if (!FileExists(source + name)) continue;
      fs::rename(source + name, destination + name, ec);
      if (!ec) ++moved;
    }
    return moved == aNames.size();
  } catch (const std::exception& e) {
    CustomExceptionHandler("MoveFileList", e);
  }
  return false;
}

void TCEFDirectoryDeleterThread::Start(const std::string& aDirectory, bool aKeepCookies) {
  // The thread gets its own copies of the arguments, so the caller's string may go. Nothing waits
  // for it: if the program ends first, part of the folder can remain.
  std::thread(&TCEFDirectoryDeleterThread::Execute, aDirectory, aKeepCookies).detach();
}

void TCEFDirectoryDeleterThread::Execute(const std::string& aDirectory, bool aKeepCookies) {
  // An exception leaving a thread's function would end the whole program, so standard exceptions
  // stop here.
  try {
    if (aKeepCookies) {
      // This branch leaves the folder in place with the kept files, while the other one removes
      // the folder too.
      DeleteDirContents(aDirectory, &CookieNames());
    } else {
      std::error_code ec;
      fs::remove_all(aDirectory, ec);
      if (ec) OutputDebugMessage("TCEFDirectoryDeleterThread.Execute error : " + ec.message());
    }
  } catch (const std::exception& e) {
    CustomExceptionHandler("TCEFDirectoryDeleterThread.Execute", e);
  }
}

// ---- The application object's clean-up ----

void TCefApplicationCore::DeleteCacheBeforeStart() {
  // Clearing the whole cache takes precedence; the cookies survive it unless their deletion is
  // asked for as well.
  if (FDeleteCache) {
    RenameAndDeleteDir(FCache, !FDeleteCookies);
  } else if (FDeleteCookies && !FCache.empty()) {
    // Without a cache folder there is no cookie database of ours to delete
    // (and no "Network" folder at the file-system root to look into).
    DeleteCookiesDB(WithoutTrailingDelimiter(FCache) + "/" + CEF_NETWORK_FOLDER);
  }
}

// Renames the folder out of the way, which is quick, and leaves the slow deletion to a thread, so
// the original path is free at once. If the rename is not possible, the contents are deleted in
// place before returning.
void TCefApplicationCore::RenameAndDeleteDir(const std::string& aDirectory, bool aKeepCookies) {
  try {
    if (!DirectoryExists(aDirectory)) return;
    const std::string folder = WithoutTrailingDelimiter(aDirectory);
    const std::size_t slash = folder.rfind('/');
    bool moved = false;
    // The root, or a relative name without a slash, is not renamed and goes to the deletion in
    // place.
    if (slash != std::string::npos && slash + 1 < folder.size()) {
      std::string target;
      for (int n = 1;; ++n) {
        // "/a/cache" becomes "/a/cache_1", or "/a/cache_2" if the first name is taken, for example
        // by an earlier deletion that did not finish.
        target = folder + "_" + std::to_string(n);
        if (!FileExists(target)) break;
      }
      std::error_code ec;
      fs::rename(folder, target, ec);
      moved = !ec;
      if (moved) {
        bool cookiesLeftBehind = false;
        if (aKeepCookies) {
          MoveCookiesDB(target, folder);
          // Looks at what is actually left instead of at the move's result, since a cookie file
          // that never existed also makes a move incomplete.
          cookiesLeftBehind = HoldsCookies(target);
          if (cookiesLeftBehind)
            OutputDebugMessage("TCefApplicationCore.RenameAndDeleteDir : the cookies stay in " + target);
        }
        // Cookies that could not be moved back are not deleted with the rest.
        TCEFDirectoryDeleterThread::Start(target, cookiesLeftBehind);
      }
    }
    if (!moved) {
      if (aKeepCookies)
        DeleteCacheContents(folder);
      else
        DeleteDirContents(folder);
    }
  } catch (const std::exception& e) {
    if (CustomExceptionHandler("TCefApplicationCore.RenameAndDeleteDir", e)) throw;
  }
}

void TCefApplicationCore::DeleteCacheContents(const std::string& aDirectory) {
  DeleteDirContents(aDirectory, &CookieNames());
}

void TCefApplicationCore::DeleteCookiesDB(const std::string& aDirectory) {
  const std::string folder = WithoutTrailingDelimiter(aDirectory) + "/";
  // The local preferences file is not in this list and stays. The result is ignored, as missing
  // files are an ordinary case.
  DeleteFileList({folder + CEF_COOKIES_FILE, folder + CEF_COOKIES_JOURNAL_FILE});
}

void TCefApplicationCore::MoveCookiesDB(const std::string& aSrcDirectory, const std::string& aDstDirectory) {
  const std::string source = WithoutTrailingDelimiter(aSrcDirectory);
  const std::string destination = WithoutTrailingDelimiter(aDstDirectory);
  // This move has to come first: after a rename the destination is gone, and this call creates it
  // again. The next one creates only the network folder inside it and would fail without its
  // parent.
  MoveFileList({CEF_LOCAL_PREFS_FILE}, source, destination);
  MoveFileList({CEF_COOKIES_FILE, CEF_COOKIES_JOURNAL_FILE}, source + "/" + CEF_NETWORK_FOLDER,
               destination + "/" + CEF_NETWORK_FOLDER);
}

// ---- Sub-processes and memory ----

namespace {}  // namespace

// Returns an empty text when the file cannot be opened or read. It reads until the end instead of
// asking for the size, because files in /proc do not report a useful one.
std::string ReadProcFile(const std::string& aFile) {
  std::string text;
  const int fd = ::open(aFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      if (n < 0) text.clear();  // the process ended under the read: nothing to trust
      break;
    }
  }
  ::close(fd);
  return text;
}

namespace {

struct ProcessInfo {
  int pid = 0;
  int parent = 0;
  std::string exeName;
};

std::string ExeNameOf(int aPid) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(aPid) + "/exe", ec);
  if (!ec) return exe.filename().string();
  // The link may be unreadable, for instance for another user's process. The kernel's short name
  // stands in, which is cut to 15 characters and ends in a line break.
  std::string name = ReadProcFile("/proc/" + std::to_string(aPid) + "/comm");
  name.erase(std::min(name.find('\n'), name.size()));
  return name;
}

int ParentOf(int aPid) {
  const std::string text = ReadProcFile("/proc/" + std::to_string(aPid) + "/stat");
  // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  int parent = -1;
  rest >> state >> parent;
  return parent;
}

// This process and its direct children that run one of the two executables.
std::vector<int> EngineProcesses(const std::string& aSubprocessPath, bool aWithSelf) {
  std::vector<int> result;
  const int self = ::getpid();
  const std::string own = ExeNameOf(self);
  const std::string sub =
      aSubprocessPath.empty() ? std::string() : fs::path(aSubprocessPath).filename().string();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only the entries of /proc named by a number are processes.
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    const int pid = std::atoi(name.c_str());
    // This process is skipped unless aWithSelf is set; any other is skipped unless this process is
    // its direct parent, so grandchildren are not counted.
    if (pid == self ? !aWithSelf : ParentOf(pid) != self) continue;
    const std::string exe = ExeNameOf(pid);
    // Children running the program's own executable count as well as those running the sub-process
    // one; other programs started from here do not.
    if (SameTextNoCase(exe, own) || (!sub.empty() && SameTextNoCase(exe, sub))) result.push_back(pid);
  }
  return result;
}

// A "Name:   <n> kB" line of a /proc status file, in bytes; 0 when missing.
std::uint64_t KilobyteField(const std::string& aFile, const std::string& aName) {
  std::istringstream in(ReadProcFile(aFile));
  std::string line;
  while (std::getline(in, line)) {
    // The name must open the line and be followed by its colon, so a longer name with the same
    // beginning does not match. The conversion skips the blanks and stops before the unit:
    // "MemTotal:  16 kB" gives 16384.
    if (line.rfind(aName + ":", 0) == 0)
      return std::strtoull(line.c_str() + aName.size() + 1, nullptr, 10) * 1024;
  }
  return 0;
}

}  // namespace

int TCefApplicationCore::ChildProcessesCount() const {
  return static_cast<int>(EngineProcesses(FBrowserSubprocessPath, false).size());
}

std::uint64_t TCefApplicationCore::UsedMemory() const {
  std::uint64_t total = 0;
  // A process that ends between the listing and the read adds 0. Resident memory includes shared
  // pages, so pages shared by several processes are counted once for each.
  for (int pid : EngineProcesses(FBrowserSubprocessPath, true))
    total += KilobyteField("/proc/" + std::to_string(pid) + "/status", "VmRSS");
  return total;
}

std::uint64_t TCefApplicationCore::TotalSystemMemory() const {
  return KilobyteField("/proc/meminfo", "MemTotal");
}

std::uint64_t TCefApplicationCore::AvailableSystemMemory() const {
  return KilobyteField("/proc/meminfo", "MemAvailable");
}

std::uint32_t TCefApplicationCore::SystemMemoryLoad() const {
  const std::uint64_t total = TotalSystemMemory();
  const std::uint64_t available = AvailableSystemMemory();
  // Covers a missing total, which would divide by zero, and an available value above the total,
  // which would wrap the unsigned subtraction.
  if (total == 0 || available > total) return 0;
  // Whole per cent, rounded down: a total of 8000 with 2000 available gives 75.
  return static_cast<std::uint32_t>((total - available) * 100 / total);
}

}  // namespace tmx
