/*
 * Maps message kinds to their text names and back through one table indexed by the kind's ordinal.
 * A kind becomes text by a bounds-checked lookup. Text becomes a kind by trimming and lower-casing
 * it, then searching the same table twice, first for an exact name and then for a partial one, so
 * the table's order also settles which partial match wins.
 */
#include "automation/RAzaverTypes.h"

#include <array>
#include <cctype>

namespace tmx {
namespace {

// Each name must stand at its enumerator's ordinal. A name left off the end still compiles as an
// empty view, on which substr(3) below would throw std::out_of_range.
constexpr std::array<std::string_view, kTypeHeaderCount> kTypeHeaderNames = {
    "Th_None",
    "Th_GetAllContacts",
    "Th_GetAllChats",
    "Th_GetUnreadMessages",
    "Th_getUnreadMessagesFromMe",
    "Th_GetAllGroupContacts",
    "Th_GetBatteryLevel",
    "Th_GetQrCodeForm",
    "Th_GetQrCodeWEB",
    "Th_GetMyNumber",
    "Th_OnChangeConnect",
    "Th_getIsDelivered",
    "Th_GetReserv2",
    "Th_GetReserv3",
    "Th_GetReserv4",
    "Th_GetReserv5",
    "Th_GetReserv6",
    "Th_GetReserv7",
    "Th_GetCheckIsValidNumber",
    "Th_GetCheckIsConnected",
    "Th_GetProfilePicThumb",
    "Th_getAllGroups",
    "Th_getAllGroupAdmins",
    "Th_Disconnected",
    "Th_Disconnecting",
    "Th_Connected",
    "Th_ConnectedDown",
    "Th_Connecting",
    "Th_ConnectingFt_Desktop",
    "Th_ConnectingFt_HTTP",
    "Th_ConnectingNoPhone",
    "Th_Destroy",
    "Th_Destroying",
    "Th_NewSyncContact",
    "Th_Initializing",
    "Th_Initialized",
    "Th_Abort",
    "Th_ForceDisconnect",
    "Th_AlterConfig",
    "Th_GetStatusMessage",
    "Th_GetGroupInviteLink",
    "Th_GetMe",
    "Th_NewCheckIsValidNumber",
    "Th_GetIncomingCall",
    "Th_GetLoginState",
    "Th_SendConfirmed",
    "Th_ChatSentMessages",
    "Th_SendFailed",
    "Th_WebClientReady",
    "Th_UnreadReported",
    "Th_SendLeft",
};

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Control characters count as blanks too. The unsigned casts keep UTF-8 bytes above 127 from
// comparing as negative and being trimmed.
std::string TrimBlanks(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

std::string_view TypeHeaderName(TTypeHeader kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kTypeHeaderNames.size() ? kTypeHeaderNames[index] : std::string_view{};
}

TTypeHeader StrToTypeHeader(const std::string& name) {
  const std::string wanted = AsciiLower(TrimBlanks(name));
  if (wanted.empty()) return Th_None;
  for (int i = 0; i < kTypeHeaderCount; ++i) {
    // This pass comes first so that "connected" gives Th_Connected; the partial search alone would
    // stop earlier, at Th_GetCheckIsConnected.
    if (AsciiLower(kTypeHeaderNames[i].substr(3)) == wanted && i != Th_None)
      return static_cast<TTypeHeader>(i);
  }
  // Takes text that carries the "Th_" prefix as well as fragments: "qrcode" gives
  // Th_GetQrCodeForm, which stands before Th_GetQrCodeWEB.
  for (int i = 0; i < kTypeHeaderCount; ++i) {
    if (AsciiLower(kTypeHeaderNames[i]).find(wanted) != std::string::npos) return static_cast<TTypeHeader>(i);
  }
  return Th_None;
}

}  // namespace tmx
