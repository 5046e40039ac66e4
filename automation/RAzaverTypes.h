// Enumerations and event types shared by every unit of the automation
// component: console message kinds, session status, QR-code presentation,
// chat kinds and the console window's notification events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/classes/Object.h"

namespace tmx {

// Kinds of console message written by the automation script, and the console
// window's own state notifications. Ordinals are fixed.
enum TTypeHeader : std::uint8_t {
  Th_None,
  Th_GetAllContacts,
  Th_GetAllChats,
  Th_GetUnreadMessages,
  Th_getUnreadMessagesFromMe,
  Th_GetAllGroupContacts,
  Th_GetBatteryLevel,
  Th_GetQrCodeForm,
  Th_GetQrCodeWEB,
  Th_GetMyNumber,
  Th_OnChangeConnect,
  Th_getIsDelivered,
  Th_GetReserv2,
  Th_GetReserv3,
  Th_GetReserv4,
  Th_GetReserv5,
  Th_GetReserv6,
  Th_GetReserv7,
  Th_GetCheckIsValidNumber,
  Th_GetCheckIsConnected,
  Th_GetProfilePicThumb,
  Th_getAllGroups,
  Th_getAllGroupAdmins,
  Th_Disconnected,
  Th_Disconnecting,
  Th_Connected,
  Th_ConnectedDown,
  Th_Connecting,
  Th_ConnectingFt_Desktop,
  Th_ConnectingFt_HTTP,
  Th_ConnectingNoPhone,
  Th_Destroy,
  Th_Destroying,
  Th_NewSyncContact,
  Th_Initializing,
  Th_Initialized,
  Th_Abort,
  Th_ForceDisconnect,
  Th_AlterConfig,
  Th_GetStatusMessage,
  Th_GetGroupInviteLink,
  Th_GetMe,
  Th_NewCheckIsValidNumber,
  Th_GetIncomingCall,
  // The web client's login state, reported by the console window's probe
  // ("logged", "qrcode" or "loading").
  Th_GetLoginState,
  // The page has taken a message sent with a confirmation: its value is the
  // send's tag, followed by " pending" while the message has not left the
  // page (see TSendConfirmation, ConfirmedSendScript).
  Th_SendConfirmed,
  // The messages we sent to a chat, as the page reports them (see
  // TConsoleCommands::GetSentMessages): its value is the report's JSON text.
  Th_ChatSentMessages,
  // The page did not take a message sent with a confirmation (the call
  // failed or answered false): its value is the send's tag.
  Th_SendFailed,
  // The page's answer whether its web client is ready to send: its value is
  // the question's tag, a blank and "true" or "false".
  Th_WebClientReady,
  // The page has sent the report of unread chats asked with a tag (see
  // TConsoleCommands::AskUnreadReport): its value is the tag.
  Th_UnreadReported,
  // A message the page confirmed pending has left it (its server has it):
  // its value is the send's tag.
  Th_SendLeft,
};
inline constexpr int kTypeHeaderCount = Th_SendLeft + 1;

// The kind's name as written in code ("Th_GetAllChats").
std::string_view TypeHeaderName(TTypeHeader kind);

// A console message's "name", trimmed and lower-cased, selects the first kind
// whose name without "Th_" equals it; failing that, the first kind whose
// whole lower-cased name contains it; otherwise Th_None.
TTypeHeader StrToTypeHeader(const std::string& name);

// Session status of the component.
enum TStatusType : std::uint8_t {
  Inject_Initialized,
  Inject_Initializing,
  Inject_Destroying,
  Inject_Destroy,
  Server_Disconnected,
  Server_Disconnecting,
  Server_Connected,
  Server_ConnectedDown,
  Server_Connecting,
  Server_ConnectingNoPhone,
  Server_ConnectingReaderCode,
  Server_TimeOut,
};

// How the QR code is shown during login.
enum TFormQrCodeType : std::uint8_t { Ft_Desktop, Ft_Http, Ft_None };

// Kind of a chat id.
enum TTypeNumber : std::uint8_t { TypUndefined, TypContact, TypGroup, TypList };

// Language of the component's messages.
enum TLanguageRAzaver : std::uint8_t { TL_Portugues_BR, TL_English, TL_Espanol, TL_Farsi };

// Root of every object the console window hands to the component with a
// notification; receivers find the concrete class with dynamic_cast.
class TRAzaverObject : public TObject {
 public:
  virtual const char* ClassName() const = 0;
};

// The console window's notification: kind, a text value and a result object
// that belongs to the caller and lives only for the call.
using TNotificationCenter =
    std::function<void(TTypeHeader kind, const std::string& value, TRAzaverObject* result)>;

// Internal errors and refused input: sender, error text, additional information.
using TOnErroInternal =
    std::function<void(TObject* sender, const std::string& error, const std::string& info)>;

}  // namespace tmx
