// The component's message table: 80 user-visible texts, process-wide, filled
// for the chosen language (Portuguese first, then the language's own texts).
#pragma once

#include <string>

#include "automation/RAzaverTypes.h"

namespace tmx {

// Identities of the 80 entries, in the order in which the default texts are
// written.
enum TRAzaverMsg : int {
  // The numbers at the right count from 1, the enumerators from 0: MSG_ExceptAlterInicialized has
  // the value 0, and the entry marked 39 has the value 38. The value is used directly as the array
  // index, so an enumerator inserted or moved here needs the same change in all three text tables.
  MSG_ExceptAlterInicialized,      // 1
  MSG_ExceptConnection,            // 2
  MSG_ExceptErrorCreateBrowser,    // 3
  MSG_ExceptNotConnected,          // 4
  MSG_ExceptConsoleNaoPronto,      // 5
  // Its text has two %s marks; entries 24, 26 and 29 have one each.
  MSG_ExceptCEFVersion,            // 6
  MSG_ExceptConfigBattery,         // 7
  MSG_ExceptSetQrCodeStyle,        // 8
  MSG_ExceptUpdateJS,              // 9
  MSG_ExceptUpdateJSWeb,           // 10
  MSG_WarningControlSend,          // 11
  MSG_ExceptRetornoJS,             // 12
  MSG_ExceptOnGetQrCode,           // 13
  MSG_FinishingCaption,            // 14
  MSG_FinishingThreads,            // 15
  MSG_AskCloseApplication,         // 16
  MSG_LoadingQrCode,               // 17
  MSG_PointYourPhone,              // 18
  MSG_AskCancelConnect,            // 19
  MSG_ExceptNumberInvalid,         // 20
  MSG_ExceptDesignMode,            // 21
  MSG_ExceptAfterInitialized,      // 22
  MSG_NoContactsToExport,          // 23
  MSG_ExceptSaveContacts,          // 24
  MSG_ExceptFormNotFound,          // 25
  MSG_ExceptPathInvalid,           // 26
  MSG_ExceptGlobalCEF,             // 27
  MSG_ExceptDestroying,            // 28
  MSG_ExceptFileError,             // 29
  MSG_ExceptUnknown,               // 30
  MSG_ComponentName,               // 31
  MSG_InitializingCommunication,   // 32
  MSG_UnknownClass,                // 33
  MSG_ExceptMissingDLLs,           // 34
  MSG_ExportedBy,                  // 35
  MSG_ContactMuted,                // 36
  MSG_CapturedAt,                  // 37
  MSG_PreviousSessionClosing,      // 38
  // Entries 39 to 50 are the ones StatusText returns, one for each status it handles.
  MSG_StatusInjectInitialized,     // 39
  MSG_StatusInjectInitializing,    // 40
  MSG_StatusServerDisconnected,    // 41
  MSG_StatusServerDisconnecting,   // 42
  MSG_StatusServerConnected,       // 43
  MSG_StatusServerConnectedDown,   // 44
  MSG_StatusServerConnecting,      // 45
  MSG_StatusConnectingNoPhone,     // 46
  MSG_StatusConnectingReaderCode,  // 47
  MSG_StatusServerTimeOut,         // 48
  MSG_StatusInjectDestroying,      // 49
  MSG_StatusInjectDestroy,         // 50
  MSG_NoContentToSend,             // 51
  MSG_ExceptObjectType,            // 52
  MSG_ExceptDataSetNoConnection,   // 53
  MSG_ExceptConnectionNotBound,    // 54
  MSG_ExceptInvalidAssignment,     // 55
  MSG_DeveloperWarning,            // 56
  // Up to entry 60 these have no Spanish wording, so in Spanish they show the default text.
  MSG_AttachmentFolderName,        // 57
  MSG_ExceptCreateFolder,          // 58
  MSG_ExceptSaveAttachment,        // 59
  MSG_ExceptGlobalCEFNotStarted,   // 60
  MSG_MemoryUsedByApplication,     // 61
  MSG_MemoryTotal,                 // 62
  MSG_MemoryAvailable,             // 63
  MSG_MemoryLoad,                  // 64
  MSG_NetLanSettings,              // 65
  MSG_NetType,                     // 66
  MSG_NetProtocol,                 // 67
  MSG_NetServer,                   // 68
  MSG_NetPort,                     // 69
  MSG_NetUser,                     // 70
  MSG_NetPassword,                 // 71
  MSG_NetAutoConfigScript,         // 72
  MSG_NetNoProxyFor,               // 73
  MSG_NetMaxConnectionsPerProxy,   // 74
  MSG_NetCustomHeaders,            // 75
  MSG_NetHeaderName,               // 76
  MSG_NetHeaderValue,              // 77
  MSG_NetSave,                     // 78
  MSG_NetCancel,                   // 79
  MSG_NetAskApply,                 // 80
};
// Goes up together with a new enumerator: it sizes the tables and is the upper limit of the range
// checks. If it stayed at 80, an enumerator with the value 80 would get an empty text from
// MsgText.
inline constexpr int kRAzaverMsgCount = 80;

// The current text of an entry (safe to call from any thread).
std::string MsgText(TRAzaverMsg entry);

// The status text of StatusToStr in the current language.
std::string StatusText(TStatusType status);

// Holds no data: every object works on the same process-wide table, so a language chosen through
// one applies to all users of MsgText.
class TTranslatorRAzaver {
 public:
  TTranslatorRAzaver() = default;

  // Portuguese texts first, then the language's own.
  void SetTranslator(TLanguageRAzaver language);

  // Each of these lays its texts over the present ones without a reset; SetTranslator is the call
  // that combines them in the right order.
  static void LanguageDefault();
  static void LanguageEnglish();
  static void LanguageEspanol();
  static void LanguageFarsi();

  // The new text lasts until a language write covers that entry. SetTranslator covers all 80, so
  // own texts have to be set again after it.
  static void SetResourceString(TRAzaverMsg entry, const std::string& text);
};

}  // namespace tmx
