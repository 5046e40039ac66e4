// Checks of the engine's files, versions and binaries, path helpers, the
// program's command line, data encoders and small input, drag and display
// converters of the engine host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"

class QPoint;

namespace tmx {

struct TFileVersionInfo {
  std::uint16_t MajorVer = 0;
  std::uint16_t MinorVer = 0;
  std::uint16_t Release = 0;
  std::uint16_t Build = 0;
};

// ELF machine numbers answered by GetDLLHeaderMachine.
inline constexpr std::uint16_t CEF_MACHINE_I386 = 3;     // EM_386
inline constexpr std::uint16_t CEF_MACHINE_X86_64 = 62;  // EM_X86_64

// The files each check looks for (names relative to the checked folder): the
// engine library, and the resource and locale files its back end reads, as
// the library answers (TEngineFiles). The Qt WebEngine back end's, which the
// build stages beside the executable, are the defaults of the free checks.
inline constexpr const char* CEF_RESOURCE_FILES[] = {
    "qtwebengine_resources.pak", "qtwebengine_resources_100p.pak", "qtwebengine_resources_200p.pak",
    "qtwebengine_devtools_resources.pak"};
// Prefix of the version marker the engine library carries ("<prefix>a.b.c.d").
inline constexpr const char* CEF_VERSION_MARKER_PREFIX = TMX_ENGINE_VERSION_PREFIX;
const std::vector<std::string>& CefLibraryFileNames();
const std::vector<std::string>& CefResourceFileNames();
// The 53 locale names checked when no list is configured, comma-separated.
inline constexpr const char* CEF_DEFAULT_LOCALES =
    "am,ar,bg,bn,ca,cs,da,de,el,en-GB,en-US,es,es-419,et,fa,fi,fil,fr,gu,he,hi,hr,hu,id,it,ja,kn,ko,lt,lv,"
    "ml,mr,ms,nb,nl,pl,pt-BR,pt-PT,ro,ru,sk,sl,sr,sv,sw,ta,te,th,tr,uk,vi,zh-CN,zh-TW";
// Default folder of the locale files, inside the executable's folder.
inline constexpr const char* CEF_LOCALES_DIR = "qtwebengine_locales";

// --- File checks: each appends what is missing to aMissingFiles (one entry
// per line, CR LF) and never clears it.
bool GetAbsoluteDirPath(const std::string& aSrcPath, std::string& aRsltPath);
bool CheckFilesExist(const std::vector<std::string>& aList, std::string& aMissingFiles);
bool CheckDLLs(const std::string& aFrameworkDirPath, std::string& aMissingFiles);
bool CheckResources(const std::string& aResourcesDirPath, std::string& aMissingFiles,
                    const std::vector<std::string>& aResourceFiles = CefResourceFileNames());
// Without aLocalesDirPath the locale files are looked for in the folder
// aLocalesFolder inside the executable's folder.
bool CheckLocales(const std::string& aLocalesDirPath, std::string& aMissingFiles,
                  const std::string& aLocalesRequired = "",
                  const std::string& aLocalesFolder = CEF_LOCALES_DIR);

// What the engine library's back end reads beside it: its resource files and
// the folder of its locale files (empty when it reads none). Asked of a loaded
// library (a dlopen handle); a library that cannot be asked (none, or one that
// does not answer) needs none of them.
struct TEngineFiles {
  std::vector<std::string> ResourceFiles;
  std::string LocalesFolder;
};
TEngineFiles EngineFilesOf(void* aLibrary);
bool CheckSubprocessPath(const std::string& aSubprocessPath, std::string& aMissingFiles);

// --- Versions and binaries. The engine library carries its version as a
// marker in its file; it is read without loading the library.
std::uint64_t GetExtendedFileVersion(const std::string& aFileName);
void UInt64ToFileVersionInfo(std::uint64_t aVersion, TFileVersionInfo& aVersionInfo);
bool GetDLLVersion(const std::string& aDLLFile, TFileVersionInfo& aVersionInfo);
bool CheckDLLVersion(const std::string& aDLLFile, std::uint16_t aMajor, std::uint16_t aMinor,
                     std::uint16_t aRelease, std::uint16_t aBuild);
std::string FileVersionInfoToString(const TFileVersionInfo& aVersionInfo);
// The machine field of an ELF file's header (CEF_MACHINE_*).
bool GetDLLHeaderMachine(const std::string& aDLLFile, std::uint16_t& aMachine);
bool Is32BitProcess();

// --- Paths and the command line.
bool CustomPathIsRelative(const std::string& aPath);
bool CustomPathIsUNC(const std::string& aPath);
bool CustomPathCanonicalize(const std::string& aOriginalPath, std::string& aCanonicalPath);
// A relative path is taken from the executable's folder; "." and ".." parts
// are resolved. With aMustExist the result is empty unless the folder exists.
std::string CustomAbsolutePath(const std::string& aPath, bool aMustExist = false);
// The executable's folder, with a trailing "/".
std::string GetModulePath();
// The program's arguments, without the program itself.
std::vector<std::string> ProgramArguments();
// Blanks and line breaks (every character up to the space) removed at both
// ends.
std::string TrimText(const std::string& aText);
// The value of the last program argument "--<name>=<value>" (name compared
// without regard to case).
bool GetCommandLineSwitchValue(const std::string& aKey, std::string& aValue);
// The same search over a given argument list (without the program itself).
bool FindCommandLineSwitchValue(const std::vector<std::string>& aArguments, const std::string& aKey,
                                std::string& aValue);

// --- Data encoders (empty text when the library is not loaded).
std::string CefBase64Encode(const void* aData, std::size_t aDataSize);
std::string CefUriEncode(const std::string& aText, bool aUsePlus);
std::string CefGetDataURI(const void* aData, std::size_t aSize, const std::string& aMimeType,
                          const std::string& aCharset);
std::string CefGetDataURI(const std::string& aString, const std::string& aMimeType);

// --- Input and drag converters. Virtual-key and mouse-key numbers keep
// their Windows values, which the input forwarding passes in.
// The letters and digits are their own capital character ('A', '0').
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_NUMPAD0 = 0x60;  // to VK_NUMPAD9 = 0x69
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;  // to VK_F24 = 0x87
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;
inline constexpr int VK_OEM_102 = 0xE2;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr std::uint32_t MK_LBUTTON = 0x0001;
inline constexpr std::uint32_t MK_RBUTTON = 0x0002;
inline constexpr std::uint32_t MK_SHIFT = 0x0004;
inline constexpr std::uint32_t MK_CONTROL = 0x0008;
inline constexpr std::uint32_t MK_MBUTTON = 0x0010;
inline constexpr std::uint32_t DROPEFFECT_NONE = 0;
inline constexpr std::uint32_t DROPEFFECT_COPY = 1;
inline constexpr std::uint32_t DROPEFFECT_MOVE = 2;
inline constexpr std::uint32_t DROPEFFECT_LINK = 4;

// On an X display (the xcb platform) the X server is asked: any key or
// mouse button above is down while held, and the three lock keys are
// toggled while their indicators are on. Under another platform
// (offscreen, Wayland) only Shift, Control and Alt are known, from the
// toolkit's modifiers, and no key reads as toggled.
bool CefIsKeyDown(int aWparam);
bool CefIsKeyToggled(int aWparam);
std::uint32_t GetCefMouseModifiers(std::uint32_t aWparam);
void DropEffectToDragOperation(std::uint32_t aEffect, std::uint32_t& aAllowedOps);
void DragOperationToDropEffect(std::uint32_t aDragOperations, std::uint32_t& aEffect);

// --- Display scaling.
// The operating system's version (the kernel's major and minor numbers here).
bool GetWindowsMajorMinorVersion(std::uint32_t& aMajorVersion, std::uint32_t& aMinorVersion);
bool RunningWindows10OrNewer();
// The window handle is the QWidget* of a host window.
bool GetDPIForHandle(std::uintptr_t aHandle, std::uint32_t& aDPI);
int GetScreenDPI();
float GetDeviceScaleFactor();
int DeviceToLogical(int aValue, double aDeviceScaleFactor);
void DeviceToLogical(TCefMouseEvent& aEvent, double aDeviceScaleFactor);
void DeviceToLogical(QPoint& aPoint, double aDeviceScaleFactor);

}  // namespace tmx
