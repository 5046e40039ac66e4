// Session settings of the automation component.
#pragma once

#include <cstdint>
#include <string>

#include "automation/RAzaverTypes.h"
#include "platform/classes/Object.h"

namespace tmx {

class RAzaverConfig : public TObject {
 public:
  // Sets the construction values, then switches the automatic saving of
  // received attachments on (which creates the attachment folder beside the
  // executable and writes both settings-file keys).
  explicit RAzaverConfig(TObject* owner = nullptr);

  bool ControlSend() const { return FControlSend; }
  void SetControlSend(bool value) { FControlSend = value; }
  bool AutoStart() const { return FAutoStart; }
  void SetAutoStart(bool value) { FAutoStart = value; }
  int SecondsMonitor() const { return FSecondsMonitor; }
  // Below 1 is stored as 3.
  void SetSecondsMonitor(int value);
  bool AutoDelete() const { return FAutoDelete; }
  void SetAutoDelete(bool value) { FAutoDelete = value; }
  int AutoDelay() const { return FAutoDelay; }
  void SetAutoDelay(int value) { FAutoDelay = value; }
  bool SyncContacts() const { return FSyncContacts; }
  void SetSyncContacts(bool value) { FSyncContacts = value; }
  bool ShowRandom() const { return FShowRandom; }
  void SetShowRandom(bool value) { FShowRandom = value; }
  std::int16_t LowBatteryIs() const { return FLowBattery; }
  // 5 to 90; any other value raises "O valor deve estar entre 5 e 90".
  void SetLowBatteryIs(int value);
  std::int16_t ControlSendTimeSec() const { return FControlSendTimeSec; }
  // Below 3 is stored as 3.
  void SetControlSendTimeSec(int value);
  const std::string& ReceiveAttachmentPath() const { return FReceiveAttachmentPath; }
  // Creates Value + "/RAzaverAnexos" (with its parents), stores it with a
  // trailing separator and writes Value to the settings file.
  void SetReceiveAttachmentPath(const std::string& value);
  bool ReceiveAttachmentAuto() const { return FReceiveAttachmentAuto; }
  void SetReceiveAttachmentAuto(bool value);
  std::int16_t Zoom() const { return FZoom; }
  // -5 to 0; a positive value is taken negated. Notifies Th_AlterConfig.
  void SetZoom(int value);

  TObject* Owner() const { return FOwner; }
  TNotificationCenter FOnNotificationCenter;

 private:
  bool FControlSend = true;
  bool FAutoStart = false;
  int FSecondsMonitor = 3;
  bool FAutoDelete = false;
  int FAutoDelay = 2500;
  bool FSyncContacts = true;
  bool FShowRandom = true;
  std::int16_t FLowBattery = 30;
  std::int16_t FControlSendTimeSec = 8;
  std::string FReceiveAttachmentPath;
  TObject* FOwner = nullptr;
  bool FReceiveAttachmentAuto = false;
  std::int16_t FZoom = -1;
};

}  // namespace tmx
