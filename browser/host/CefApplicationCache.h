// File helpers of the cache clean-up that runs before the engine starts, and
// the worker thread that deletes a moved-away cache folder in the background.
#pragma once

#include <string>
#include <vector>

namespace tmx {

// Names the clean-up treats specially.
inline constexpr const char* CEF_COOKIES_FILE = "Cookies";
inline constexpr const char* CEF_COOKIES_JOURNAL_FILE = "Cookies-journal";
inline constexpr const char* CEF_LOCAL_PREFS_FILE = "LocalPrefs.json";
inline constexpr const char* CEF_NETWORK_FOLDER = "Network";

// Deletes everything inside aDirectory, depth first; files whose name is in
// aKeep (compared without regard to case) stay, and so do sub-folders named
// exactly "Network". The folder itself stays. The first failure ends the walk
// and gives false; a missing folder gives true.
bool DeleteDirContents(const std::string& aDirectory, const std::vector<std::string>* aKeep = nullptr);
// Deletes each existing file; true only when every entry was deleted.
bool DeleteFileList(const std::vector<std::string>& aFiles);
// Moves the named files from one folder to the other (created, one level,
// when missing); true only when every name was moved.
bool MoveFileList(const std::vector<std::string>& aNames, const std::string& aSrcDirectory,
                  const std::string& aDstDirectory);

// The whole text of a /proc file (or any small file); empty when it cannot be
// opened or read, as when its process ends under the read. Never throws: the
// sub-process count runs in timer and engine callbacks.
std::string ReadProcFile(const std::string& aFile);

// Deletes a folder tree on a thread of its own, which frees itself when done.
// With aKeepCookies the cookie files (and the folders holding them) stay.
class TCEFDirectoryDeleterThread {
 public:
  static void Start(const std::string& aDirectory, bool aKeepCookies = false);

 private:
  static void Execute(const std::string& aDirectory, bool aKeepCookies);
};

}  // namespace tmx
