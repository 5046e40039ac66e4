/*
 * Checks or clamps the component's settings before storing them. The two attachment settings also
 * go to the settings file; the others set here stay in memory. Construction turns automatic saving
 * on, which picks a folder through the path setter, so creating the object touches the disk and
 * can throw.
 */
#include "automation/RAzaverConfig.h"

#include <filesystem>
#include <system_error>

#include "automation/RAzaverEngineLink.h"
#include "automation/RAzaverTranslator.h"
#include "automation/RAzaverUtils.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

constexpr const char* kPathSection = "Path Defines";

void WriteSetting(const std::string& key, const std::string& value) {
  // Without an engine config the write is skipped, and the setting lives only in this object.
  if (IRAzaverEngineConfig* config = EngineConfig()) config->UpdateIniFile(kPathSection, key, value);
}

std::string WithTrailingSeparator(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + "/";
}

}  // namespace

RAzaverConfig::RAzaverConfig(TObject* owner) : FOwner(owner) {
  SetReceiveAttachmentAuto(true);
}

void RAzaverConfig::SetSecondsMonitor(int value) {
  FSecondsMonitor = value < 1 ? 3 : value;
}

void RAzaverConfig::SetLowBatteryIs(int value) {
  if (value < 5 || value > 90) throw Exception(MsgText(MSG_ExceptConfigBattery));
  FLowBattery = static_cast<std::int16_t>(value);
}

void RAzaverConfig::SetControlSendTimeSec(int value) {
  // Capped so the cast to 16 bits cannot wrap: 40000 is stored as 32767.
  FControlSendTimeSec = static_cast<std::int16_t>(value < 3 ? 3 : value > 32767 ? 32767 : value);
}

void RAzaverConfig::SetZoom(int value) {
  if (value == FZoom) return;
  // The sign is dropped before the limit applies: 3 becomes -3, and 8 becomes -8, then -5.
  int zoom = value > 0 ? -value : value;
  if (zoom < -5) zoom = -5;
  FZoom = static_cast<std::int16_t>(zoom);
  if (FOnNotificationCenter) FOnNotificationCenter(Th_AlterConfig, std::string(), nullptr);
}

void RAzaverConfig::SetReceiveAttachmentAuto(bool value) {
  if (value == FReceiveAttachmentAuto) return;
  std::string path = FReceiveAttachmentPath;
  // The folder comes before the flag: if creating it throws, the flag and its key stay as they
  // were.
  if (value && path.find_first_not_of(" \t\r\n") == std::string::npos)
    SetReceiveAttachmentPath(ExecutableFolder());
  FReceiveAttachmentAuto = value;
  WriteSetting("Auto Receiver attached", value ? "-1" : "0");
}

void RAzaverConfig::SetReceiveAttachmentPath(const std::string& value) {
  if (value == FReceiveAttachmentPath) return;
  const std::string folder = WithTrailingSeparator(value) + MsgText(MSG_AttachmentFolderName);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder))
    throw Exception(MsgText(MSG_ExceptCreateFolder) + folder);
  // Reached only once the folder exists, so a failure keeps the previous path.
  FReceiveAttachmentPath = folder + "/";
  WriteSetting("Auto Receiver attached Path", value);
}

}  // namespace tmx
