// A fresh folder under the system's temporary folder for tests that work on
// files, removed with its content when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tmx::test {

class TTempFolder {
 public:
  // Name is the start of the folder's name ("tmx-sqlite", "tmx-oracle").
  explicit TTempFolder(const std::string& Name = "tmx") {
    std::string Pattern = (std::filesystem::temp_directory_path() / (Name + "-XXXXXX")).string();
    if (mkdtemp(Pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = Pattern;
  }
  ~TTempFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

}  // namespace tmx::test
