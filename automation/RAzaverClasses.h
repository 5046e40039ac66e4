// Result classes of the automation script's JSON answers.
//
// A document member with key k fills the field "F" + k, compared without
// case. Scalars convert from text, numbers and Booleans; null empties a field;
// an object becomes a new object of the field's class (skipped when filling
// it fails); an array becomes a new array. A scalar for an object, set or
// array field, or an array for a field that is not an array, is a conversion
// error: it skips the nearest enclosing object member, or ends the mapping of
// the object being built from text, which logs it and keeps what was filled.
//
// Absent nested objects are null pointers; readers check them (a message
// without "sender", a chat without messages).
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "automation/RAzaverTypes.h"
#include "platform/classes/Exception.h"
#include "platform/classes/Types.h"

namespace tmx {

using TJsonDoc = nlohmann::ordered_json;

// A conversion error of the mapping.
class EJsonMapping : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EJsonMapping"; }
};

template <class T>
using TObjectArray = std::vector<std::shared_ptr<T>>;

// Visits the mapped fields of an object, either to fill the one named by a
// document member or to serialise all of them.
class TFieldBinder {
 public:
  // Fill mode: `key` is the member's key, `value` its value.
  TFieldBinder(const std::string& key, const TJsonDoc& value);
  // Serialise mode: members are added to `out`.
  explicit TFieldBinder(TJsonDoc& out);

  void Str(const char* key, std::string& field);
  void Bool(const char* key, bool& field);
  void Int(const char* key, int& field);
  void Float(const char* key, Extended& field);
  void Double(const char* key, double& field);
  void Enum(const char* key, TTypeNumber& field);
  void StrArray(const char* key, std::vector<std::string>& field);
  // A set field (of small enumerations): can only be emptied by null.
  void Set(const char* key, unsigned& field);
  template <class T>
  void Obj(const char* key, std::unique_ptr<T>& field);
  template <class T>
  void ObjArray(const char* key, TObjectArray<T>& field);

 private:
  bool Claims(const char* key);
  [[noreturn]] void Fail(const char* key, const char* what) const;

  std::string lowerKey_;
  const TJsonDoc* value_ = nullptr;
  TJsonDoc* out_ = nullptr;
  bool found_ = false;
};

// Base of everything mapped from JSON.
class TJsonMapped : public TRAzaverObject {
 public:
  // Lists the mapped fields (see TFieldBinder).
  virtual void Fields(TFieldBinder& binder) = 0;

  // Maps the members of a JSON object onto `target`, in document order;
  // raises EJsonMapping on a conversion error.
  static void MapObject(TJsonMapped& target, const TJsonDoc& doc);

  // The mapped fields as JSON text.
  std::string ToJsonString();
};

// Base of the result classes.
class TClassPadrao : public TJsonMapped {
 public:
  TClassPadrao() = default;
  const char* ClassName() const override { return "TClassPadrao"; }
  void Fields(TFieldBinder& binder) override;

  std::string FJsonString;
  std::string FName;
  TTypeHeader FTypeHeader = Th_None;
  bool FInjectWorking = false;

 protected:
  // The common construction from text: parse, map, keep the text, pause,
  // log the pretty-printed document and derive the kind. Called by the
  // constructors from text of the concrete classes.
  void ConstructFromText(const std::string& text);
  // The envelope is not logged again as a result object.
  virtual bool LogsItsDocument() const { return true; }
};

class TClassPadraoString : public TClassPadrao {
 public:
  TClassPadraoString() = default;
  const char* ClassName() const override { return "TClassPadraoString"; }
  void Fields(TFieldBinder& binder) override;

  std::string FResult;
};

// A result whose member "result" is an array of T; owns its elements.
template <class T>
class TClassPadraoList : public TClassPadrao {
 public:
  TClassPadraoList() = default;
  ~TClassPadraoList() override {
    while (!FResult.empty()) FResult.pop_back();  // last to first
  }
  void Fields(TFieldBinder& binder) override {
    TClassPadrao::Fields(binder);
    binder.ObjArray("result", FResult);
  }

  TObjectArray<T> FResult;
};

class TMessagesClass;
class TChatClass;

class TProfilePicThumbObjClass : public TClassPadrao {
 public:
  const char* ClassName() const override { return "TProfilePicThumbObjClass"; }
  void Fields(TFieldBinder& binder) override;
  std::string FEurl, FId, FImg, FImgFull, FTag;
};

class TLastReceivedKeyClass : public TClassPadrao {
 public:
  const char* ClassName() const override { return "TLastReceivedKeyClass"; }
  void Fields(TFieldBinder& binder) override;
  std::string F_serialized;
  bool FFromMe = false;
  std::string FId, FRemote;
};

class TButtonsClass : public TClassPadrao {
 public:
  const char* ClassName() const override { return "TButtonsClass"; }
  void Fields(TFieldBinder& binder) override;
  std::string FID, FDisplayText, FSubtype, FSelectionId;
};

class TMediaDataPreviewClass : public TClassPadrao {
 public:
  const char* ClassName() const override { return "TMediaDataPreviewClass"; }
  void Fields(TFieldBinder& binder) override;
  int F_retainCount = 0;
  bool F_inAutoreleasePool = false;
  bool FReleased = false;
  std::string FBody, F_b64;
};

class TMediaDataClass : public TClassPadrao {
 public:
  TMediaDataClass() = default;
  explicit TMediaDataClass(const std::string& text);
  const char* ClassName() const override { return "TMediaDataClass"; }
  void Fields(TFieldBinder& binder) override;
  std::string FType, FMediaStage;
  Extended FSize = 0;
  std::string FFilehash, FMimetype, FMediaBlob;
  int FFullHeight = 0, FFullWidth = 0;
  double FAspectRatio = 0;
  Extended FAnimationDuration = 0;
  bool FAnimatedAsNewMsg = false, F_swStreamingSupported = false, F_listeningToSwSupport = false;
  std::unique_ptr<TMediaDataPreviewClass> Fpreview;
};

class TSenderClass : public TClassPadrao {
 public:
  TSenderClass() = default;
  explicit TSenderClass(const std::string& text);
  const char* ClassName() const override { return "TSenderClass"; }
  void Fields(TFieldBinder& binder) override;
  std::string FFormattedName, FId;
  bool FIsBusiness = false, FIsEnterprise = false, FFromMe = false, FIsMyContact = false, FIsPSA = false,
       FIsUser = false, FIsWAContact = false;
  std::vector<std::string> FLabels;
  std::unique_ptr<TProfilePicThumbObjClass> FProfilePicThumbObj;
  std::string FProfilePicThumb, FPushname;
  bool FStatusMute = false;
  std::string FType, FVerifiedName;  // the member "name" fills the inherited FName
};

class TContactClass : public TClassPadrao {
 public:
  TContactClass() = default;
  explicit TContactClass(const std::string& text);
  const char* ClassName() const override { return "TContactClass"; }
  void Fields(TFieldBinder& binder) override;
  std::string FId, FPushname, FType, FVerifiedName, FMsgs;  // "name" fills the inherited FName
  bool FStatusMute = false;
  std::string FSectionHeader;
  std::vector<std::string> FLabels;
  std::string FFormattedName;
  bool FIsMe = false, FIsMyContact = false, FIsPSA = false, FIsUser = false, FIsWAContact = false;
  std::string FProfilePicThumb;
  std::unique_ptr<TProfilePicThumbObjClass> FProfilePicThumbObj;
};

class TParticipantsClass : public TClassPadrao {
 public:
  const char* ClassName() const override { return "TParticipantsClass"; }
  void Fields(TFieldBinder& binder) override;
  std::string FId;
  bool FIsAdmin = false, FIsSuperAdmin = false;
};

class TGroupMetadataClass : public TClassPadraoList<TParticipantsClass> {
 public:
  const char* ClassName() const override { return "TGroupMetadataClass"; }
  void Fields(TFieldBinder& binder) override;
  Extended FCreation = 0;
  std::string FDesc, FDescId, FDescOwner;
  Extended FDescTime = 0;
  std::string FId, FOwner;
  TObjectArray<TParticipantsClass> FParticipants, FPendingParticipants;
  bool FRestrict = false;
};

class TChatStatesClass : public TClassPadrao {
 public:
  const char* ClassName() const override { return "TChatStatesClass"; }
  void Fields(TFieldBinder& binder) override;
  std::string FTeste;
};

class TPresenceClass : public TClassPadraoList<TChatStatesClass> {
 public:
  TPresenceClass() = default;
  // After mapping, the inherited result shares the chat states.
  explicit TPresenceClass(const std::string& text);
  const char* ClassName() const override { return "TPresenceClass"; }
  void Fields(TFieldBinder& binder) override;
  TObjectArray<TChatStatesClass> FChatstates;
  std::string FId;
};

class TMessagesClass : public TClassPadrao {
 public:
  TMessagesClass();
  explicit TMessagesClass(const std::string& text);
  ~TMessagesClass() override;
  const char* ClassName() const override { return "TMessagesClass"; }
  void Fields(TFieldBinder& binder) override;

  std::string FId, FBody, FType;
  Extended FT = 0;
  std::string FNotifyName, FFrom;
  bool FFromMe = false;
  std::string FTo, FSelf;
  Extended FAck = 0;
  bool FInvis = false, FIsNewMsg = false, FStar = false, FRecvFresh = false;
  Extended FLat = 0, FLng = 0;
  std::string FSubType, FCaption, FDeprecatedMms3Url, FDirectPath, FMimetype, FFilehash, FUploadhash;
  Extended FSize = 0;
  std::string FFilename, FMediaKey;
  Extended FMediaKeyTimestamp = 0, FPageCount = 0;
  bool FBroadcast = false;
  std::vector<std::string> FMentionedJidList;
  TObjectArray<TButtonsClass> FButtons;
  bool FIsForwarded = false;
  std::vector<std::string> FLabels;
  std::unique_ptr<TSenderClass> FSender;
  Extended FTimestamp = 0;
  std::string FContent;
  bool FIsGroupMsg = false, FIsMMS = false, FIsMedia = false, FIsNotification = false, FIsPSA = false;
  std::unique_ptr<TChatClass> FChat;
  std::string FChatId, FQuotedMsgObj;
  std::unique_ptr<TMediaDataClass> FMediaData;
  std::string FProfilePicThumb;
};

class TChatClass : public TClassPadraoList<TMessagesClass> {
 public:
  TChatClass();
  explicit TChatClass(const std::string& text);
  ~TChatClass() override;
  const char* ClassName() const override { return "TChatClass"; }
  void Fields(TFieldBinder& binder) override;

  // The first message of the chat, or null when it has none.
  const TMessagesClass* FirstMessage() const;

  std::string FId;
  bool FPendingMsgs = false;
  std::unique_ptr<TLastReceivedKeyClass> FLastReceivedKey;
  Extended FT = 0, FUnreadCount = 0;
  bool FArchive = false, FIsReadOnly = false;
  Extended FModifyTag = 0, FMuteExpiration = 0;
  bool FNotSpam = false;
  Extended FPin = 0;
  std::string FMsgs, FKind;
  TTypeNumber FKindTypeNumber = TypUndefined;
  bool FIsGroup = false;
  std::unique_ptr<TContactClass> FContact;
  std::unique_ptr<TGroupMetadataClass> FGroupMetadata;
  std::unique_ptr<TPresenceClass> FPresence;
  TObjectArray<TMessagesClass> FMessages;
  bool FIsAnnounceGrpRestrict = false;
};

class TChatList : public TClassPadraoList<TChatClass> {
 public:
  TChatList() = default;
  explicit TChatList(const std::string& text);
  const char* ClassName() const override { return "TChatList"; }
};

class TRetornoAllContacts : public TClassPadraoList<TContactClass> {
 public:
  TRetornoAllContacts() = default;
  explicit TRetornoAllContacts(const std::string& text);
  const char* ClassName() const override { return "TRetornoAllContacts"; }
};

class TPhoneClass : public TClassPadrao {
 public:
  const char* ClassName() const override { return "TPhoneClass"; }
  void Fields(TFieldBinder& binder) override;
  std::string FDevice_manufacturer, FDevice_model, FOs_build_number, FOs_version, FMnc, FMcc, FWa_version;
};

class TResponseStatusMessage : public TClassPadrao {
 public:
  TResponseStatusMessage() = default;
  explicit TResponseStatusMessage(const std::string& text);
  const char* ClassName() const override { return "TResponseStatusMessage"; }
  void Fields(TFieldBinder& binder) override;
  std::string FId, FStatus;
};

class TGetMeClass : public TClassPadrao {
 public:
  TGetMeClass() = default;
  explicit TGetMeClass(const std::string& text);
  const char* ClassName() const override { return "TGetMeClass"; }
  void Fields(TFieldBinder& binder) override;
  int FBattery = 0;
  std::string FLocate, FLc, FServerToken;
  bool FPlugged = false;
  std::string FPushname, FLg, FMe;
  std::unique_ptr<TPhoneClass> Fphone;
  std::unique_ptr<TResponseStatusMessage> Fstatus;
};

class TReturnCheckNumber : public TClassPadrao {
 public:
  TReturnCheckNumber() = default;
  explicit TReturnCheckNumber(const std::string& text);
  const char* ClassName() const override { return "TReturnCheckNumber"; }
  void Fields(TFieldBinder& binder) override;
  std::string FId;
  bool FValid = false;
};

class TResponseBattery : public TClassPadrao {
 public:
  TResponseBattery() = default;
  explicit TResponseBattery(const std::string& text);
  const char* ClassName() const override { return "TResponseBattery"; }
  void Fields(TFieldBinder& binder) override;
  std::string FResult;
};

class TResponseMyNumber : public TClassPadraoString {
 public:
  TResponseMyNumber() = default;
  // Keeps only the part of "result" before the first "@".
  explicit TResponseMyNumber(const std::string& text);
  const char* ClassName() const override { return "TResponseMyNumber"; }
};

class TResponseIsDelivered : public TClassPadraoString {
 public:
  TResponseIsDelivered() = default;
  explicit TResponseIsDelivered(const std::string& text);
  const char* ClassName() const override { return "TResponseIsDelivered"; }
};

class TResponseCheckIsValidNumber : public TClassPadrao {
 public:
  TResponseCheckIsValidNumber() = default;
  explicit TResponseCheckIsValidNumber(const std::string& text);
  const char* ClassName() const override { return "TResponseCheckIsValidNumber"; }
  void Fields(TFieldBinder& binder) override;
  bool FResult = false;
  std::string FNumber;
};

class TResponseCheckIsConnected : public TClassPadrao {
 public:
  TResponseCheckIsConnected() = default;
  explicit TResponseCheckIsConnected(const std::string& text);
  const char* ClassName() const override { return "TResponseCheckIsConnected"; }
  void Fields(TFieldBinder& binder) override;
  bool FResult = false;
};

class TOnChangeConnect : public TClassPadrao {
 public:
  TOnChangeConnect() = default;
  explicit TOnChangeConnect(const std::string& text);
  const char* ClassName() const override { return "TOnChangeConnect"; }
  void Fields(TFieldBinder& binder) override;
  bool FResult = false;
};

// Not mapped: the Base64 text is cut out of the document.
class TResponseGetProfilePicThumb : public TClassPadrao {
 public:
  TResponseGetProfilePicThumb() = default;
  explicit TResponseGetProfilePicThumb(const std::string& text);
  const char* ClassName() const override { return "TResponseGetProfilePicThumb"; }
  std::string FBase64;
};

// Not mapped: the member "result" as text.
class TReturnIncomingCall : public TClassPadrao {
 public:
  TReturnIncomingCall() = default;
  explicit TReturnIncomingCall(const std::string& text);
  const char* ClassName() const override { return "TReturnIncomingCall"; }
  std::string FContact;
};

// Group ids, one per line, cut out of the document's text.
class TRetornoAllGroups : public TClassPadrao {
 public:
  TRetornoAllGroups() = default;
  explicit TRetornoAllGroups(const std::string& text);
  const char* ClassName() const override { return "TRetornoAllGroups"; }
  std::vector<std::string> FNumbers;
};

class TRetornoAllGroupAdmins : public TClassPadrao {
 public:
  TRetornoAllGroupAdmins() = default;
  explicit TRetornoAllGroupAdmins(const std::string& text);
  const char* ClassName() const override { return "TRetornoAllGroupAdmins"; }
  std::vector<std::string> FNumbers;
};

// A plain mapped object: keeps no text and derives no kind.
class TClassAllGroupContacts : public TJsonMapped {
 public:
  TClassAllGroupContacts() = default;
  explicit TClassAllGroupContacts(const std::string& text);
  const char* ClassName() const override { return "TClassAllGroupContacts"; }
  void Fields(TFieldBinder& binder) override;
  // A new object mapped from text, without logging.
  static std::unique_ptr<TClassAllGroupContacts> FromJsonString(const std::string& text);
  std::string FResult;
};

enum TQrCodeRet : unsigned { TQR_Http, TQR_Img, TQR_Data };

class TResultQRCodeClass : public TClassPadrao {
 public:
  TResultQRCodeClass() = default;
  explicit TResultQRCodeClass(const std::string& text);
  const char* ClassName() const override { return "TResultQRCodeClass"; }
  void Fields(TFieldBinder& binder) override;
  // The last image was decoded and differs from the previous one.
  bool AQrCodeQuestion() const { return FAQrCodeSucess && FAImageDif; }

  std::string FAQrCode;
  std::string FImageStream;  // the decoded image bytes (QR-code window)
  bool FAQrCodeSucess = false;
  bool FAImageDif = false;
};

class TQrCodeClass : public TClassPadrao {
 public:
  TQrCodeClass() = default;
  // `requested` (a TQrCodeRet, or -1 for none) abandons the construction with
  // EAbort when the text does not carry that tag.
  explicit TQrCodeClass(const std::string& text, int requested = -1);
  const char* ClassName() const override { return "TQrCodeClass"; }
  void Fields(TFieldBinder& binder) override;
  bool HasTag(TQrCodeRet tag) const { return (FTags & (1u << tag)) != 0; }

  std::unique_ptr<TResultQRCodeClass> FResult;
  unsigned FTags = 0;  // set of TQrCodeRet

  // The QR image processing of the QR-code window, run on FResult after the
  // mapping; none until that window's unit installs it.
  static void (*ProcessQRCodeImage)(TResultQRCodeClass& result);
};

// The console envelope {"name": kind, "result": inner document}.
class TResponseConsoleMessage : public TClassPadraoString {
 public:
  TResponseConsoleMessage() = default;
  // A line that is not JSON leaves the envelope empty (kind Th_None). An
  // object "result" (the QR-code kinds) leaves FResult empty.
  explicit TResponseConsoleMessage(const std::string& line);
  const char* ClassName() const override { return "TResponseConsoleMessage"; }

 protected:
  bool LogsItsDocument() const override { return false; }
};

// ---- template members ----

template <class T>
void TFieldBinder::Obj(const char* key, std::unique_ptr<T>& field) {
  if (out_ != nullptr) {
    (*out_)[key] = field ? TJsonDoc::parse(field->ToJsonString()) : TJsonDoc();
    return;
  }
  if (!Claims(key)) return;
  if (value_->is_null()) {
    field.reset();
  } else if (value_->is_object()) {
    try {
      auto fresh = std::make_unique<T>();
      TJsonMapped::MapObject(*fresh, *value_);
      field = std::move(fresh);
    } catch (const EJsonMapping&) {
      // the member is skipped; the field keeps what it held
    }
  } else {
    Fail(key, "objeto");
  }
}

template <class T>
void TFieldBinder::ObjArray(const char* key, TObjectArray<T>& field) {
  if (out_ != nullptr) {
    TJsonDoc list = TJsonDoc::array();
    for (const auto& element : field)
      list.push_back(element ? TJsonDoc::parse(element->ToJsonString()) : TJsonDoc());
    (*out_)[key] = std::move(list);
    return;
  }
  if (!Claims(key)) return;
  if (value_->is_null()) {
    field.clear();
    return;
  }
  if (value_->is_object()) return;  // an object for a non-class field is skipped
  if (!value_->is_array()) Fail(key, "lista");
  TObjectArray<T> fresh;
  for (const TJsonDoc& element : *value_) {
    if (element.is_null()) continue;
    if (!element.is_object()) Fail(key, "objeto");
    auto item = std::make_shared<T>();
    TJsonMapped::MapObject(*item, element);
    fresh.push_back(std::move(item));
  }
  field = std::move(fresh);
}

}  // namespace tmx
