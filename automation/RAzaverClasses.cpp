/*
 * Turns the JSON answers of the automation script into typed result objects, and such objects back
 * into JSON. The classes list their keys in Fields, and a TFieldBinder gives that list two uses:
 * filling the field named by one document member, or writing the fields out. MapObject runs Fields
 * once per member; ConstructFromText wraps it with parsing, a pause, logging and the derivation of
 * the kind. Nested objects are default-constructed and go through MapObject alone, so they are
 * neither logged nor given a FTypeHeader. Constructors from text create nested objects before
 * ConstructFromText and compute derived values after it. A few classes cut their value out of the
 * raw text instead.
 */
#include "automation/RAzaverClasses.h"

#include <cctype>
#include <cstdlib>
#include <limits>

#include "automation/RAzaverUtils.h"
#include "platform/classes/Exception.h"
#include "platform/classes/SysUtils.h"

namespace tmx {
namespace {

// Works byte by byte. The cast to unsigned char is required because std::tolower is undefined for
// negative values, which bytes of accented text can be where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Number text as the platform reads it: the whole text must be a number.
bool ReadNumber(const std::string& text, long double& out) {
  return TextToLongDouble(text, out);
}

// The caller must have checked IsScalar: the last line assumes text, and get<std::string> throws
// for null, arrays and objects. Text that is not wholly a number counts as 0.
long double NumberOf(const TJsonDoc& value) {
  if (value.is_number()) return value.get<long double>();
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  long double n = 0;
  return ReadNumber(value.get<std::string>(), n) ? n : 0;
}

// A number for an integer field: truncated, and limited to the field's range.
int IntegerOf(const TJsonDoc& value) {
  const long double n = NumberOf(value);
  // NaN is the one value unequal to itself; it must be caught here because it would pass both
  // range tests below and converting it to int is undefined.
  if (!(n == n)) return 0;
  // The limits are tested before the cast, since converting an out-of-range value to int is
  // undefined. 3000000000 becomes 2147483647, while -2.9 passes both tests and truncates to -2.
  if (n >= static_cast<long double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (n <= static_cast<long double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(n);
}

// Strings are taken out directly because dump() would add quotes and escapes; numbers keep their
// JSON spelling, so 12 becomes "12".
std::string TextOf(const TJsonDoc& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  return value.dump();
}

// Text is true when it spells "true" in any case or reads as a nonzero number: "TRUE" and "1" give
// true, "0" and "yes" give false.
bool BoolOf(const TJsonDoc& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<long double>() != 0;
  const std::string text = Lower(value.get<std::string>());
  long double n = 0;
  return text == "true" || (ReadNumber(text, n) && n != 0);
}

// Guards the converters above, which cannot handle null, arrays or objects.
bool IsScalar(const TJsonDoc& value) {
  return value.is_string() || value.is_number() || value.is_boolean();
}

// The pattern must not be empty: find would then match at every position and the loop would not
// end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Resumes after the inserted text, so a replacement that contains the pattern is not replaced
    // again.
    pos += to.size();
  }
  return text;
}

// Lines of a text; a final line break adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a break ends at the end of the text; start then moves one past the size,
    // which ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Drops the carriage return of a CR LF pair. "a\r\n\nb\n" gives "a", an empty line and "b":
    // inner empty lines are kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Group ids from the text of a group list: quote-comma pairs become line
// breaks, quotes and the list brackets go.
std::string GroupListText(const std::string& text) {
  // The pairs must be replaced while the quotes still stand; with the quotes gone, the separators
  // would be bare commas that nothing here turns into line breaks.
  std::string s = ReplaceAll(text, "\",", "\n");
  s = ReplaceAll(s, "\"", "");
  // The prefix is matched without quotes, so this has to follow their removal.
  // {"result":["a","b"]} ends as a, line break, b]} and the callers remove the closing brackets.
  return ReplaceAll(s, "{result:[", "");
}

}  // namespace

// ---- TFieldBinder ----

TFieldBinder::TFieldBinder(const std::string& key, const TJsonDoc& value)
    : lowerKey_(Lower(key)), value_(&value) {}
// A non-null out_ is what selects serialise mode in the field methods. Both modes hold only a
// pointer to the document, so it must outlive the binder.
TFieldBinder::TFieldBinder(TJsonDoc& out) : out_(&out) {}

// Tells whether the document member belongs to this field. Once a field has claimed it, later ones
// are refused, so when two fields share a key the one listed first wins; classes that list their
// base's fields first give the base precedence.
bool TFieldBinder::Claims(const char* key) {
  if (found_ || value_ == nullptr || Lower(key) != lowerKey_) return false;
  found_ = true;
  return true;
}

// Ends the current MapObject call. The exception is caught by the nearest enclosing Obj, or else
// by the constructor that started the mapping; ObjArray lets it through, so one bad element
// rejects the whole array.
void TFieldBinder::Fail(const char* key, const char* what) const {
  throw EJsonMapping(std::string("Valor inválido para o campo ") + key + " (" + what + ")");
}

// A scalar field: null empties it, an object is skipped, an array is an error.
#define TMX_SCALAR_FIELD(expr_out, empty_value, convert) \
  if (out_ != nullptr) {                                 \
    (*out_)[key] = expr_out;                             \
    return;                                              \
  }                                                      \
  if (!Claims(key)) return;                              \
  if (value_->is_null()) {                               \
    field = empty_value;                                 \
  } else if (value_->is_array()) {                       \
    Fail(key, "texto");                                  \
  } else if (IsScalar(*value_)) {                        \
    field = convert;                                     \
  }

// The macro expands its convert argument in place, so TextOf runs only after the value is known to
// be a scalar. The macro also relies on the parameter names key and field.
void TFieldBinder::Str(const char* key, std::string& field) {
  TMX_SCALAR_FIELD(field, std::string(), TextOf(*value_))
}
void TFieldBinder::Bool(const char* key, bool& field) {
  TMX_SCALAR_FIELD(field, false, BoolOf(*value_))
}
void TFieldBinder::Int(const char* key, int& field) {
  TMX_SCALAR_FIELD(field, 0, IntegerOf(*value_))
}
// Written as a double, the floating-point type the JSON document stores; when reading, the value
// comes through NumberOf as a long double.
void TFieldBinder::Float(const char* key, Extended& field) {
  TMX_SCALAR_FIELD(static_cast<double>(field), 0, NumberOf(*value_))
}
void TFieldBinder::Double(const char* key, double& field) {
  TMX_SCALAR_FIELD(field, 0, static_cast<double>(NumberOf(*value_)))
}

void TFieldBinder::Enum(const char* key, TTypeNumber& field) {
  // A name's position is the ordinal it is cast to, so the order must follow TTypeNumber. The
  // names are in lower case because they are compared with lowered text. A new value also needs
  // the loop limit and the ordinal range below extended.
  static constexpr const char* kNames[] = {"typundefined", "typcontact", "typgroup", "typlist"};
  if (out_ != nullptr) {
    (*out_)[key] = static_cast<int>(field);
    return;
  }
  if (!Claims(key)) return;
  if (value_->is_null()) {
    field = TypUndefined;
  } else if (value_->is_array()) {
    Fail(key, "enumeração");
  } else if (value_->is_string()) {
    // By name ("TypContact"), without case; an unknown name is the first value.
    field = TypUndefined;
    const std::string text = Lower(value_->get<std::string>());
    for (int i = 0; i < 4; ++i)
      if (text == kNames[i]) field = static_cast<TTypeNumber>(i);
  } else if (IsScalar(*value_)) {
    // By ordinal.
    const long double n = NumberOf(*value_);
    // The range is tested before truncation: 2.7 gives ordinal 2, but 3.5 gives TypUndefined. NaN
    // fails both comparisons and also ends as TypUndefined.
    field = n >= 0 && n <= 3 ? static_cast<TTypeNumber>(static_cast<int>(n)) : TypUndefined;
  }
}

#undef TMX_SCALAR_FIELD

void TFieldBinder::StrArray(const char* key, std::vector<std::string>& field) {
  if (out_ != nullptr) {
    (*out_)[key] = field;
    return;
  }
  if (!Claims(key)) return;
  if (value_->is_null()) {
    field.clear();
    return;
  }
  // An object leaves the field as it was, whereas null empties it.
  if (value_->is_object()) return;
  if (!value_->is_array()) Fail(key, "lista");
  // Collected aside and moved in at the end, so a bad element leaves the old list whole.
  std::vector<std::string> fresh;
  for (const TJsonDoc& element : *value_) {
    if (element.is_null()) {
      // A null element becomes an empty string, which keeps the positions of the others: ["a",
      // null, 3] gives "a", "" and "3".
      fresh.emplace_back();
    } else if (IsScalar(element)) {
      fresh.push_back(TextOf(element));
    } else {
      Fail(key, "texto");
    }
  }
  field = std::move(fresh);
}

// An object is accepted but changes nothing; text, numbers, Booleans and arrays are conversion
// errors.
void TFieldBinder::Set(const char* key, unsigned& field) {
  if (out_ != nullptr) {
    (*out_)[key] = field;
    return;
  }
  if (!Claims(key)) return;
  if (value_->is_null()) {
    field = 0;
  } else if (!value_->is_object()) {
    Fail(key, "conjunto");
  }
}

// ---- TJsonMapped ----

void TJsonMapped::MapObject(TJsonMapped& target, const TJsonDoc& doc) {
  if (!doc.is_object()) throw EJsonMapping("O documento JSON não é um objeto");
  // Each member gets its own binder and a full pass over Fields. Unknown keys are ignored; keys
  // that differ only in case fill the same field, and the later one wins. On an error, the members
  // already mapped stay in the target.
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    TFieldBinder binder(it.key(), it.value());
    target.Fields(binder);
  }
}

std::string TJsonMapped::ToJsonString() {
  TJsonDoc out = TJsonDoc::object();
  TFieldBinder binder(out);
  Fields(binder);
  // The replace handler puts the Unicode replacement character in place of invalid UTF-8; the
  // default handler would throw. Obj and ObjArray parse this text again to embed it, so it must be
  // valid JSON.
  return out.dump(-1, ' ', false, TJsonDoc::error_handler_t::replace);
}

// ---- TClassPadrao ----

void TClassPadrao::Fields(TFieldBinder& b) {
  // ConstructFromText derives FTypeHeader from this name, so an override that does not call this
  // base version loses the kind.
  b.Str("name", FName);
}

// Runs inside constructors, where virtual calls reach only the class whose constructor is running.
// Each class with fields of its own must therefore call it from its own constructor; called from a
// base constructor, it would miss the fields of the derived class.
void TClassPadrao::ConstructFromText(const std::string& text) {
  FInjectWorking = false;
  // The false argument turns parse exceptions off: text that is not JSON comes back as a discarded
  // value, and the object keeps its defaults without a log entry.
  const TJsonDoc doc = TJsonDoc::parse(text, nullptr, false);
  if (doc.is_discarded()) return;
  try {
    MapObject(*this, doc);
    // Set only after the mapping succeeded. After a conversion error FJsonString stays empty and
    // FTypeHeader stays Th_None, although fields filled before the error keep their values.
    FJsonString = text;
    SleepNoFreeze(AutomationIntervals().ResultObjectPauseMs);
    if (LogsItsDocument()) LogAdd(PrettyJSON(text), ClassName());
    FTypeHeader = StrToTypeHeader(FName);
  } catch (const Exception& e) {
    // The error goes no further, so the constructor completes and the caller receives a partly
    // filled object.
    LogAdd(e.Message(), std::string("ERROR ") + ClassName());
  }
}

void TClassPadraoString::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("result", FResult);
}

// ---- nested classes ----

void TProfilePicThumbObjClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("eurl", FEurl);
  b.Str("id", FId);
  b.Str("img", FImg);
  b.Str("imgFull", FImgFull);
  b.Str("tag", FTag);
}

void TLastReceivedKeyClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("_serialized", F_serialized);
  b.Bool("fromMe", FFromMe);
  b.Str("id", FId);
  b.Str("remote", FRemote);
}

void TButtonsClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("iD", FID);
  b.Str("displayText", FDisplayText);
  b.Str("subtype", FSubtype);
  b.Str("selectionId", FSelectionId);
}

void TMediaDataPreviewClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Int("_retainCount", F_retainCount);
  b.Bool("_inAutoreleasePool", F_inAutoreleasePool);
  b.Bool("released", FReleased);
  b.Str("body", FBody);
  b.Str("_b64", F_b64);
}

TMediaDataClass::TMediaDataClass(const std::string& text) {
  // Must come before ConstructFromText, or it would overwrite the mapped preview. It gives readers
  // an empty object when the document has no "preview"; an explicit null still resets the pointer,
  // and an object built by Obj starts with a null one.
  Fpreview = std::make_unique<TMediaDataPreviewClass>();
  ConstructFromText(text);
}

void TMediaDataClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("type", FType);
  b.Str("mediaStage", FMediaStage);
  b.Float("size", FSize);
  b.Str("filehash", FFilehash);
  b.Str("mimetype", FMimetype);
  b.Str("mediaBlob", FMediaBlob);
  b.Int("fullHeight", FFullHeight);
  b.Int("fullWidth", FFullWidth);
  b.Double("aspectRatio", FAspectRatio);
  b.Float("animationDuration", FAnimationDuration);
  b.Bool("animatedAsNewMsg", FAnimatedAsNewMsg);
  b.Bool("_swStreamingSupported", F_swStreamingSupported);
  b.Bool("_listeningToSwSupport", F_listeningToSwSupport);
  b.Obj("preview", Fpreview);
}

TSenderClass::TSenderClass(const std::string& text) {
  FProfilePicThumbObj = std::make_unique<TProfilePicThumbObjClass>();
  ConstructFromText(text);
}

void TSenderClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("formattedName", FFormattedName);
  b.Str("id", FId);
  b.Bool("isBusiness", FIsBusiness);
  b.Bool("isEnterprise", FIsEnterprise);
  b.Bool("fromMe", FFromMe);
  b.Bool("isMyContact", FIsMyContact);
  b.Bool("isPSA", FIsPSA);
  b.Bool("isUser", FIsUser);
  b.Bool("isWAContact", FIsWAContact);
  b.StrArray("labels", FLabels);
  b.Obj("profilePicThumbObj", FProfilePicThumbObj);
  b.Str("profilePicThumb", FProfilePicThumb);
  b.Str("pushname", FPushname);
  b.Bool("statusMute", FStatusMute);
  b.Str("type", FType);
  b.Str("verifiedName", FVerifiedName);
}

TContactClass::TContactClass(const std::string& text) {
  FProfilePicThumbObj = std::make_unique<TProfilePicThumbObjClass>();
  ConstructFromText(text);
}

void TContactClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("id", FId);
  b.Str("pushname", FPushname);
  b.Str("type", FType);
  b.Str("verifiedName", FVerifiedName);
  // Mapped as text, so an array here is a conversion error; when the contact is itself a nested
  // member, that error discards the whole contact.
  b.Str("msgs", FMsgs);
  b.Bool("statusMute", FStatusMute);
  b.Str("sectionHeader", FSectionHeader);
  b.StrArray("labels", FLabels);
  b.Str("formattedName", FFormattedName);
  b.Bool("isMe", FIsMe);
  b.Bool("isMyContact", FIsMyContact);
  b.Bool("isPSA", FIsPSA);
  b.Bool("isUser", FIsUser);
  b.Bool("isWAContact", FIsWAContact);
  b.Str("profilePicThumb", FProfilePicThumb);
  b.Obj("profilePicThumbObj", FProfilePicThumbObj);
}

void TParticipantsClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("id", FId);
  b.Bool("isAdmin", FIsAdmin);
  b.Bool("isSuperAdmin", FIsSuperAdmin);
}

void TGroupMetadataClass::Fields(TFieldBinder& b) {
  TClassPadraoList<TParticipantsClass>::Fields(b);
  b.Float("creation", FCreation);
  b.Str("desc", FDesc);
  b.Str("descId", FDescId);
  b.Str("descOwner", FDescOwner);
  b.Float("descTime", FDescTime);
  b.Str("id", FId);
  b.Str("owner", FOwner);
  b.ObjArray("participants", FParticipants);
  b.ObjArray("pendingParticipants", FPendingParticipants);
  b.Bool("restrict", FRestrict);
}

void TChatStatesClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("teste", FTeste);
}

// The inherited FResult is replaced even if the document had its own "result". A presence nested
// in a chat is default-constructed, so there FResult holds only what "result" supplied.
TPresenceClass::TPresenceClass(const std::string& text) {
  ConstructFromText(text);
  FResult = FChatstates;  // shared elements: each is freed once, with its last holder
}

void TPresenceClass::Fields(TFieldBinder& b) {
  TClassPadraoList<TChatStatesClass>::Fields(b);
  b.ObjArray("chatstates", FChatstates);
  b.Str("id", FId);
}

// ---- messages and chats ----

TMessagesClass::TMessagesClass() = default;
// Defined here because the header declares TMessagesClass while TChatClass is still incomplete,
// and destroying the unique_ptr to the chat needs the complete type.
TMessagesClass::~TMessagesClass() = default;

TMessagesClass::TMessagesClass(const std::string& text) {
  FSender = std::make_unique<TSenderClass>();
  // Messages and chats refer to each other, but default constructors create no nested objects, so
  // this does not recurse.
  FChat = std::make_unique<TChatClass>();
  FMediaData = std::make_unique<TMediaDataClass>();
  ConstructFromText(text);
}

void TMessagesClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("id", FId);
  b.Str("body", FBody);
  b.Str("type", FType);
  b.Float("t", FT);
  b.Str("notifyName", FNotifyName);
  b.Str("from", FFrom);
  b.Bool("fromMe", FFromMe);
  b.Str("to", FTo);
  b.Str("self", FSelf);
  b.Float("ack", FAck);
  b.Bool("invis", FInvis);
  b.Bool("isNewMsg", FIsNewMsg);
  b.Bool("star", FStar);
  b.Bool("recvFresh", FRecvFresh);
  b.Float("lat", FLat);
  b.Float("lng", FLng);
  b.Str("subType", FSubType);
  b.Str("caption", FCaption);
  b.Str("deprecatedMms3Url", FDeprecatedMms3Url);
  b.Str("directPath", FDirectPath);
  b.Str("mimetype", FMimetype);
  b.Str("filehash", FFilehash);
  b.Str("uploadhash", FUploadhash);
  b.Float("size", FSize);
  b.Str("filename", FFilename);
  b.Str("mediaKey", FMediaKey);
  b.Float("mediaKeyTimestamp", FMediaKeyTimestamp);
  b.Float("pageCount", FPageCount);
  b.Bool("broadcast", FBroadcast);
  b.StrArray("mentionedJidList", FMentionedJidList);
  b.ObjArray("buttons", FButtons);
  b.Bool("isForwarded", FIsForwarded);
  b.StrArray("labels", FLabels);
  b.Obj("sender", FSender);
  b.Float("timestamp", FTimestamp);
  b.Str("content", FContent);
  b.Bool("isGroupMsg", FIsGroupMsg);
  b.Bool("isMMS", FIsMMS);
  b.Bool("isMedia", FIsMedia);
  b.Bool("isNotification", FIsNotification);
  b.Bool("isPSA", FIsPSA);
  b.Obj("chat", FChat);
  b.Str("chatId", FChatId);
  // Mapped as text: if the quoted message arrives as an object it is skipped and the field stays
  // as it was.
  b.Str("quotedMsgObj", FQuotedMsgObj);
  b.Obj("mediaData", FMediaData);
  b.Str("profilePicThumb", FProfilePicThumb);
}

TChatClass::TChatClass() = default;
// Releases the messages last to first, before the other members are destroyed; the base destructor
// then does the same for FResult.
TChatClass::~TChatClass() {
  while (!FMessages.empty()) FMessages.pop_back();
}

// FPresence is not created here, so it stays null unless the document supplies a presence object.
TChatClass::TChatClass(const std::string& text) {
  FLastReceivedKey = std::make_unique<TLastReceivedKeyClass>();
  FContact = std::make_unique<TContactClass>();
  FGroupMetadata = std::make_unique<TGroupMetadataClass>();
  FKindTypeNumber = TypUndefined;
  ConstructFromText(text);
  const std::string kind = Lower(FKind);
  // Overrides whatever "kindTypeNumber" supplied. "Group" gives TypGroup, and a kind that is
  // missing or unknown gives TypList. Chats inside a TChatList do not pass here: they keep the
  // mapped "kindTypeNumber" or TypUndefined.
  FKindTypeNumber = kind == "chat" ? TypContact : kind == "group" ? TypGroup : TypList;
}

// Looks in FMessages, not in the inherited FResult. The chat keeps ownership, so the pointer is
// good only while the message stays in the list.
const TMessagesClass* TChatClass::FirstMessage() const {
  for (const auto& message : FMessages)
    if (message) return message.get();
  return nullptr;
}

void TChatClass::Fields(TFieldBinder& b) {
  TClassPadraoList<TMessagesClass>::Fields(b);
  b.Str("id", FId);
  b.Bool("pendingMsgs", FPendingMsgs);
  b.Obj("lastReceivedKey", FLastReceivedKey);
  b.Float("t", FT);
  b.Float("unreadCount", FUnreadCount);
  b.Bool("archive", FArchive);
  b.Bool("isReadOnly", FIsReadOnly);
  b.Float("modifyTag", FModifyTag);
  b.Float("muteExpiration", FMuteExpiration);
  b.Bool("notSpam", FNotSpam);
  b.Float("pin", FPin);
  b.Str("msgs", FMsgs);
  b.Str("kind", FKind);
  b.Enum("kindTypeNumber", FKindTypeNumber);
  b.Bool("isGroup", FIsGroup);
  b.Obj("contact", FContact);
  b.Obj("groupMetadata", FGroupMetadata);
  b.Obj("presence", FPresence);
  b.ObjArray("messages", FMessages);
  b.Bool("isAnnounceGrpRestrict", FIsAnnounceGrpRestrict);
}

TChatList::TChatList(const std::string& text) {
  ConstructFromText(text);
}
TRetornoAllContacts::TRetornoAllContacts(const std::string& text) {
  ConstructFromText(text);
}

// ---- profile, status and checks ----

void TPhoneClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("device_manufacturer", FDevice_manufacturer);
  b.Str("device_model", FDevice_model);
  b.Str("os_build_number", FOs_build_number);
  b.Str("os_version", FOs_version);
  b.Str("mnc", FMnc);
  b.Str("mcc", FMcc);
  b.Str("wa_version", FWa_version);
}

TResponseStatusMessage::TResponseStatusMessage(const std::string& text) {
  ConstructFromText(text);
}
void TResponseStatusMessage::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("id", FId);
  b.Str("status", FStatus);
}

TGetMeClass::TGetMeClass(const std::string& text) {
  // Both parts exist before the mapping, so an answer without "phone" or "status" leaves empty
  // objects rather than null pointers.
  Fphone = std::make_unique<TPhoneClass>();
  Fstatus = std::make_unique<TResponseStatusMessage>();
  ConstructFromText(text);
}

void TGetMeClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Int("battery", FBattery);
  b.Str("locate", FLocate);
  b.Str("lc", FLc);
  b.Str("serverToken", FServerToken);
  b.Bool("plugged", FPlugged);
  b.Str("pushname", FPushname);
  b.Str("lg", FLg);
  b.Str("me", FMe);
  b.Obj("phone", Fphone);
  b.Obj("status", Fstatus);
}

TReturnCheckNumber::TReturnCheckNumber(const std::string& text) {
  ConstructFromText(text);
}
void TReturnCheckNumber::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("id", FId);
  b.Bool("valid", FValid);
}

TResponseBattery::TResponseBattery(const std::string& text) {
  ConstructFromText(text);
}
void TResponseBattery::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("result", FResult);
}

TResponseMyNumber::TResponseMyNumber(const std::string& text) {
  ConstructFromText(text);
  const std::size_t at = FResult.find('@');
  FResult = at == std::string::npos ? std::string() : FResult.substr(0, at);
}

TResponseIsDelivered::TResponseIsDelivered(const std::string& text) {
  ConstructFromText(text);
}

TResponseCheckIsValidNumber::TResponseCheckIsValidNumber(const std::string& text) {
  ConstructFromText(text);
}
void TResponseCheckIsValidNumber::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Bool("result", FResult);
  b.Str("number", FNumber);
}

TResponseCheckIsConnected::TResponseCheckIsConnected(const std::string& text) {
  ConstructFromText(text);
}
void TResponseCheckIsConnected::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Bool("result", FResult);
}

TOnChangeConnect::TOnChangeConnect(const std::string& text) {
  ConstructFromText(text);
}
void TOnChangeConnect::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Bool("result", FResult);
}

TResponseGetProfilePicThumb::TResponseGetProfilePicThumb(const std::string& text) {
  // Drops the first 33 characters and the last 2: a text of 40 characters yields the 5 from index
  // 33 to 37. The size test also prevents the unsigned subtraction from wrapping and substr from
  // throwing on short text.
  if (text.size() > 35) FBase64 = text.substr(33, text.size() - 35);
}

TReturnIncomingCall::TReturnIncomingCall(const std::string& text) {
  const TJsonDoc doc = TJsonDoc::parse(text, nullptr, false);
  // The presence of the key must be established first, because the const operator[] below has
  // undefined behaviour for a missing key.
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("result")) return;
  const TJsonDoc& result = doc["result"];
  // A result that is not a string is kept as its JSON text, so null becomes the word "null".
  FContact = result.is_string() ? result.get<std::string>() : result.dump();
}

TRetornoAllGroups::TRetornoAllGroups(const std::string& text) {
  ConstructFromText(text);
  // Reads FJsonString rather than the argument, so a document that failed to parse or map gives no
  // ids. {"result":["a","b"]} gives the lines "a" and "b".
  FNumbers = SplitLines(ReplaceAll(GroupListText(FJsonString), "]}", ""));
}

TRetornoAllGroupAdmins::TRetornoAllGroupAdmins(const std::string& text) {
  ConstructFromText(text);
  std::string s = GroupListText(FJsonString);
  // Removes brackets one by one instead of the pair "]}", so a nested list works too:
  // {"result":[["a","b"]]} also gives "a" and "b".
  for (const char* bracket : {"[", "]", "}"}) s = ReplaceAll(s, bracket, "");
  FNumbers = SplitLines(s);
}

// ---- group contacts, QR codes and the envelope ----

TClassAllGroupContacts::TClassAllGroupContacts(const std::string& text) {
  // Repeats the steps of ConstructFromText, which belongs to TClassPadrao and is not inherited
  // here.
  const TJsonDoc doc = TJsonDoc::parse(text, nullptr, false);
  if (doc.is_discarded()) return;
  try {
    MapObject(*this, doc);
    SleepNoFreeze(AutomationIntervals().ResultObjectPauseMs);
    LogAdd(PrettyJSON(text), ClassName());
  } catch (const Exception& e) {
    LogAdd(e.Message(), std::string("ERROR ") + ClassName());
  }
}

void TClassAllGroupContacts::Fields(TFieldBinder& b) {
  b.Str("result", FResult);
}

// Unlike the constructor, it lets EJsonMapping reach the caller. Text that is not JSON gives an
// empty object, not a null pointer.
std::unique_ptr<TClassAllGroupContacts> TClassAllGroupContacts::FromJsonString(const std::string& text) {
  auto result = std::make_unique<TClassAllGroupContacts>();
  const TJsonDoc doc = TJsonDoc::parse(text, nullptr, false);
  if (!doc.is_discarded()) MapObject(*result, doc);
  return result;
}

TResultQRCodeClass::TResultQRCodeClass(const std::string& text) {
  ConstructFromText(text);
}
void TResultQRCodeClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Str("aQrCode", FAQrCode);
}

// One hook shared by all instances. It takes the result by reference so that it can store the
// decoded image in it.
void (*TQrCodeClass::ProcessQRCodeImage)(TResultQRCodeClass& result) = nullptr;

TQrCodeClass::TQrCodeClass(const std::string& text, int requested) {
  // Characters 42 to 45 tell where the QR code's data URL starts.
  const std::string mark = text.size() >= 45 ? Lower(text.substr(41, 4)) : std::string();
  // Each tag is the bit at its enumeration ordinal: TQR_Data has ordinal 2 and sets the value 4.
  // At most one of the three marks can match, and a text under 45 characters matches none.
  if (mark == "http") FTags |= 1u << TQR_Http;
  if (mark == "/img") FTags |= 1u << TQR_Img;
  if (mark == "data") FTags |= 1u << TQR_Data;
  // Checked before the mapping, so an unwanted document is neither parsed nor logged, and no
  // object comes into being.
  if (requested >= 0 && !HasTag(static_cast<TQrCodeRet>(requested))) throw EAbort();
  ConstructFromText(text);
  // FResult is not created in advance: it is null when "result" is missing, null or could not be
  // mapped, and the hook is then skipped.
  if (FResult && ProcessQRCodeImage != nullptr) ProcessQRCodeImage(*FResult);
}

void TQrCodeClass::Fields(TFieldBinder& b) {
  TClassPadrao::Fields(b);
  b.Obj("result", FResult);
  b.Set("tags", FTags);
}

// Text in "result" is stored unparsed, ready for the constructor of another result class. An array
// there is a conversion error, which leaves FTypeHeader at Th_None even if the name was already
// read.
TResponseConsoleMessage::TResponseConsoleMessage(const std::string& line) {
  ConstructFromText(line);
}

}  // namespace tmx
