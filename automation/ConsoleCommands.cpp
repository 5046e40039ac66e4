/*
 * Turns calls about messages, chats, groups and profile into JavaScript run in the web client's
 * page, and reads one kind of report back. Command text goes through the quoting helpers into a
 * template filled by FillTemplate, then through RunNow or RunHandedOver to ExecuteJS, which checks
 * the error flag and the connection before handing the script to the main frame. Answers do not
 * come back as return values: most scripts that report write a JSON line with a name and a result
 * to the page console. The Sent... functions record what a send should look like in the chat,
 * ParseSentMessagesReport decodes the page's list, and Shows compares the two.
 */
#include "automation/ConsoleCommands.h"

#include <QCoreApplication>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "automation/RAzaverEngineLink.h"
#include "automation/RAzaverTranslator.h"
#include "platform/classes/Exception.h"

namespace tmx {
namespace {

// Works byte by byte, so the result has the length of the input and a position found in it is
// valid in the original; FrmConsole_JS_AlterVar depends on that. The cast to unsigned char is
// required because toupper is undefined for negative values other than EOF.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Removes surrounding blanks and control characters.
std::string Trim(const std::string& text) {
  // Bytes are compared as unsigned: where char is signed, the bytes of an accented UTF-8 letter
  // are negative and would count as blanks. Text made only of blanks ends with first equal to last
  // and gives an empty string.
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  // The range is half open: last is one past the final byte kept.
  return text.substr(first, last - first);
}

// For identifiers, numbers and names. The surrounding quotes belong to the template, not to the
// result. Trimming comes before escaping because a trailing line break, once escaped, is a
// backslash and an n that Trim no longer recognises.
std::string Quoted(const std::string& value) {
  return JsStringContent(Trim(value));
}
// Escaping leaves no control character unescaped, so trimming the literal
// takes the same blanks as trimming the text before it is escaped.
std::string FreeText(const std::string& value) {
  // The order matters: PageText turns a written backslash-n into a real line break, so running it
  // after the escaping would put raw breaks back inside the script's string literal.
  return JsStringContent(PageText(value));
}

// Only "/" separates folders: "/tmp/a.png" gives "a.png", a name without a slash comes back whole,
// and a path ending in a slash gives an empty name.
std::string FileNameOnly(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Encoded data is often wrapped in lines; Quoted would strip breaks at the two ends only, and
// those inside would reach the page as escapes within the data.
std::string WithoutLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

// A text shorter than the prefix simply compares unequal, so no length check is needed, but pos
// must not exceed the text's size or compare throws. The loop in WebLineBreaks keeps it below.
bool StartsWith(const std::string& text, std::size_t pos, const char* prefix) {
  return text.compare(pos, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The text with its line breaks as CaractersWeb gives them to the page.
std::string WebLineBreaks(const std::string& text) {
  // A single pass that consumes one break form at a time. For example, a CRLF b LF c becomes a LF
  // b space LF c: a CRLF pair gives a bare newline, while a lone LF or a br tag gets a space
  // before it. The tags are matched in lower case only.
  std::string value;
  value.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Must be tested before the lone carriage return; otherwise the pair would lose its CR and the
    // LF left over would gain the extra space.
    if (StartsWith(text, i, "\r\n")) {
      value += '\n';
      i += 2;
    } else if (text[i] == '\r') {
      // A carriage return without a line feed is dropped, not turned into a break.
      i += 1;
    } else if (text[i] == '\n') {
      value += " \n";
      i += 1;
    } else if (StartsWith(text, i, "<br>")) {
      value += " \n";
      i += 4;
    } else if (StartsWith(text, i, "<br />")) {
      value += " \n";
      i += 6;
    } else if (StartsWith(text, i, "<br/>")) {
      value += " \n";
      i += 5;
    } else if (StartsWith(text, i, "\\r")) {
      // This is the two-character sequence backslash and r as typed in the text, dropped like the
      // real character.
      i += 2;
    } else if (StartsWith(text, i, "\\n")) {
      // Backslash and n typed as two characters count as a break, and unlike a real LF they get no
      // space in front.
      value += '\n';
      i += 2;
    } else {
      value += text[i];
      i += 1;
    }
  }
  return value;
}

}  // namespace

// Replaces each occurrence of one placeholder, ignoring case, both in the caller's script and in
// the returned copy. The value is inserted exactly as given, so the caller must already have
// escaped it for the place where it lands. An empty name leaves the script unchanged.
std::string FrmConsole_JS_AlterVar(std::string& script, std::string name, const std::string& value) {
  // "MSG_PHONE", "#MSG_PHONE#" and "<#MSG_PHONE#>" name the same placeholder.
  const std::size_t first = name.find_first_not_of("<#");
  // For "<#MSG_PHONE#>" first is 2 and last is 10, which leaves the nine characters MSG_PHONE; the
  // marks are then added back so that the three spellings search for the same text.
  const std::size_t last = name.find_last_not_of("#>");
  name = first == std::string::npos || last < first ? std::string() : name.substr(first, last - first + 1);
  if (name.empty()) return script;
  name = "<#" + name + "#>";
  const std::string wanted = Upper(name);
  std::string filled;
  std::size_t pos = 0;
  // The search runs on the upper-case copy and the copying on the original, which keeps the
  // script's own letter case outside the placeholders.
  const std::string upperScript = Upper(script);
  while (pos < script.size()) {
    const std::size_t hit = upperScript.find(wanted, pos);
    if (hit == std::string::npos) break;
    filled.append(script, pos, hit - pos);
    // The value goes to the output and the search resumes after the hit in the old script, so a
    // placeholder that occurs inside the value is not replaced and the loop cannot run on its own
    // output.
    filled += value;
    pos = hit + wanted.size();
  }
  filled.append(script, pos, std::string::npos);
  script = std::move(filled);
  return script;
}

// Unlike FreeText, this keeps spaces at both ends of the text.
std::string CaractersWeb(const std::string& text) {
  return JsStringContent(WebLineBreaks(text));
}

// Only spaces are stripped, after the breaks are rewritten, so a break at either end survives: "
// hi" followed by LF becomes "hi", a space and LF. Text made only of spaces gives an empty string.
std::string PageText(const std::string& text) {
  const std::string value = WebLineBreaks(text);
  const std::size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

// Uses the same PageText as FreeText does for the send itself, so the record holds the text as the
// page received it. The fields are filled by position: kind, text, file name, latitude, longitude.
TChatContent SentText(const std::string& vText) {
  return TChatContent{TChatContent::Text, PageText(vText), {}, {}, {}};
}

// The name is trimmed and cut to its last part exactly as SendBase64 does, since Shows compares it
// with the name the chat reports.
TChatContent SentFile(const std::string& vFileName, const std::string& vText) {
  return TChatContent{TChatContent::File, PageText(vText), FileNameOnly(Trim(vFileName)), {}, {}};
}

// The link is kept in the fileName field, where Shows looks for it.
TChatContent SentLink(const std::string& vLink, const std::string& vText) {
  return TChatContent{TChatContent::Link, PageText(vText), Trim(vLink), {}, {}};
}

// Only the coordinates are recorded; the name and address given to SendLocation play no part in
// the comparison.
TChatContent SentLocation(const std::string& vLat, const std::string& vLng) {
  return TChatContent{TChatContent::Location, {}, {}, Trim(vLat), Trim(vLng)};
}

// The contact's number also travels in fileName; Shows reduces it to digits before comparing.
TChatContent SentContact(const std::string& vNum) {
  return TChatContent{TChatContent::Contact, {}, Trim(vNum), {}, {}};
}

namespace {

// The type names are matched exactly, in lower case. GetSentMessages blanks the body of these same
// types, so they are recognised by caption and file name.
bool IsMediaType(const std::string& type) {
  return type == "image" || type == "video" || type == "document" || type == "audio" || type == "ptt" ||
         type == "sticker";
}

// Coordinates as the page may write them ("-8.05", -8.05, "-8.050"): the
// same number.
bool SameCoordinate(const std::string& a, const std::string& b) {
  // A blank coordinate matches nothing, not even another blank; without this check strtod would
  // read both as 0 and call them equal.
  if (Trim(a).empty() || Trim(b).empty()) return false;
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA);
  const double y = std::strtod(b.c_str(), &endB);
  // Something after the number, such as a trailing space or a decimal mark the current locale does
  // not use, means it was not read to its end; the trimmed texts must then be identical.
  if (*endA != '\0' || *endB != '\0') return Trim(a) == Trim(b);
  return x == y;
}

// Makes differently punctuated numbers comparable: "+55 81 9999-0000" gives "558199990000".
std::string DigitsOf(const std::string& text) {
  std::string digits;
  for (const char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

}  // namespace

// Tells whether a message reported from the chat is what one of the Sent... functions recorded.
// The kind selects which message types and fields count; the message's place and ack are not
// looked at, so the caller has to weigh those.
bool Shows(const TChatSentMessage& message, const TChatContent& content) {
  switch (content.kind) {
    case TChatContent::Text:
      // Trim on both sides also removes line breaks at the ends, which PageText leaves in the
      // recorded text.
      return message.type == "chat" && Trim(message.body) == Trim(content.text);
    case TChatContent::File:
      // A report without a file name is accepted on type and caption alone; when a name is
      // reported it must match exactly, including case.
      return IsMediaType(message.type) && Trim(message.caption) == Trim(content.text) &&
             (message.fileName.empty() || message.fileName == content.fileName);
    // The text is searched for separately from the link, so their order in the body does not
    // matter. An empty text is found in any body, which lets a link sent alone match.
    case TChatContent::Link:
      // The client shows a link as a text holding it, with its preview.
      return (message.type == "chat" || message.type == "link") &&
             message.body.find(content.fileName) != std::string::npos &&
             message.body.find(Trim(content.text)) != std::string::npos;
    case TChatContent::Location:
      return message.type == "location" && SameCoordinate(message.lat, content.lat) &&
             SameCoordinate(message.lng, content.lng);
    case TChatContent::Contact: {
      // A contact card carries the number among its lines (waid=...).
      const std::string number = DigitsOf(content.fileName);
      // An empty number is excluded because searching for an empty string succeeds in any body.
      return (message.type == "vcard" || message.type == "multi_vcard" || message.type == "contact") &&
             !number.empty() && DigitsOf(message.body).find(number) != std::string::npos;
    }
  }
  return false;
}

namespace {

// A message's place in its chat: a whole number from 0 up to the largest
// place we hold. Anything else (a negative number, a fraction, a place past
// 2^63-1, which would wrap to a negative one) is no place.
bool ReadPlace(const nlohmann::json& value, long long& place) {
  // The JSON library stores a non-negative integer as unsigned and a negative one as signed, so
  // ordinary places take this branch. When the function returns false, place keeps its former
  // value.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // The bound is checked before the cast, while the number still has its full unsigned range.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return false;
    place = static_cast<long long>(number);
    return true;
  }
  // Also turns away 3.0, which the parser holds as a floating-point number.
  if (!value.is_number_integer() || value.get<long long>() < 0) return false;
  place = value.get<long long>();
  return true;
}

}  // namespace

// Decodes the result GetSentMessages logs. False means the text is not an object with string chat
// and check fields, and the report is then left untouched. True with no message list means the
// page answered but could not read the chat, since the script sends null for both anchors and
// messages in that case.
bool ParseSentMessagesReport(const std::string& text, TSentMessagesReport& report) {
  // With exceptions switched off, malformed text gives a discarded value, which is not an object
  // and fails the next test.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return false;
  const auto chat = doc.find("chat");
  const auto check = doc.find("check");
  if (chat == doc.end() || !chat->is_string() || check == doc.end() || !check->is_string()) return false;
  report.chat = chat->get<std::string>();
  report.check = check->get<std::string>();
  report.anchors.clear();
  // The list is optional: absent means the chat was not read, empty means it was read and held
  // nothing to report. Callers must keep the two apart.
  report.messages.reset();
  const auto anchors = doc.find("anchors");
  const auto messages = doc.find("messages");
  if (anchors == doc.end() || !anchors->is_object() || messages == doc.end() || !messages->is_array())
    return true;
  // An anchor the page did not find is simply missing from the map, as is one whose place is not
  // valid.
  for (const auto& [id, value] : anchors->items())
    if (long long place = 0; ReadPlace(value, place)) report.anchors[id] = place;
  // A missing field and one of another type both become an empty string, so one odd field does not
  // cost the whole message.
  const auto field = [](const nlohmann::json& item, const char* name) {
    const auto value = item.find(name);
    return value != item.end() && value->is_string() ? value->get<std::string>() : std::string();
  };
  // Created before the loop so that the list exists even if each entry is skipped.
  report.messages.emplace();
  for (const nlohmann::json& item : *messages) {
    const auto value = item.is_object() ? item.find("i") : item.end();
    long long place = 0;
    // An entry without a usable place is dropped by itself; the rest of the report still counts.
    if (!item.is_object() || value == item.end() || !ReadPlace(*value, place)) continue;
    // A report without acks (an older script) gave only messages at ack 1 or more.
    const auto ack = item.find("ack");
    // An ack that is present but not an integer is also taken as 1. A pending message keeps its 0,
    // which lets the caller tell it from one the server has.
    const int held = ack != item.end() && ack->is_number_integer() ? ack->get<int>() : 1;
    if (held < 0) continue;  // given up: in the page alone
    // The values are matched to the structure's fields by position, so their order must follow its
    // declaration.
    report.messages->push_back(TChatSentMessage{
        place, field(item, "type"), field(item, "body"), field(item, "caption"),
        field(item, "filename"), field(item, "lat"), field(item, "lng"), held});
  }
  return true;
}

// Makes text fit between single or double quotes in a script; the quotes themselves are not added.
// Each input byte is handled once, so the backslashes added here are not escaped again, and UTF-8
// bytes of accented letters pass unchanged.
std::string JsStringContent(const std::string& value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += "\\'";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else if (c == 0xE2 && i + 2 < value.size() && static_cast<unsigned char>(value[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(value[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(value[i + 2]) == 0xA9)) {
          // U+2028 and U+2029 end a line in older script engines.
          out += static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // Skips the second and third bytes of the UTF-8 sequence; the loop's own increment
          // passes the first.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// For template slots that have no quotes around them. A JSON array or object goes out as a script
// expression, with its keys in the order given; anything else becomes a quoted string. So [1,2]
// stays an array, while 5 or [f()], which is not JSON, arrives as text.
std::string JsRawExpression(const std::string& value) {
  const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(value, nullptr, false);
  if (!doc.is_discarded() && (doc.is_array() || doc.is_object()))
    return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::string text(1, '"');
  text += Quoted(value);
  text += '"';
  return text;
}

// Fills the whole template in one pass. Values are copied to the output and not scanned, so a
// message containing "<#MSG_PHONE#>" is sent as written; filling the names one after another would
// replace it. Names ignore case, and a placeholder without a value stays in the script.
std::string FillTemplate(const std::string& templ, std::initializer_list<TTemplateValue> values) {
  std::string out;
  out.reserve(templ.size() + 64);
  std::size_t pos = 0;
  while (pos < templ.size()) {
    const std::size_t open = templ.find("<#", pos);
    // With no opening mark left, or no closing mark after it, the loop ends and the remaining text
    // is copied as it stands.
    if (open == std::string::npos) break;
    const std::size_t close = templ.find("#>", open + 2);
    if (close == std::string::npos) break;
    const std::string name = Upper(templ.substr(open + 2, close - open - 2));
    const TTemplateValue* match = nullptr;
    for (const TTemplateValue& v : values) {
      std::string key = v.first;
      // Keys may be given with or without their marks: "<#A#>" has five characters, and removing
      // two at each end leaves "A".
      if (key.size() >= 4 && key.compare(0, 2, "<#") == 0) key = key.substr(2, key.size() - 4);
      // The loop does not stop at a match, so the last of two equal keys wins.
      if (Upper(key) == name) match = &v;
    }
    out.append(templ, pos, open - pos);
    if (match != nullptr) {
      out += match->second;
      pos = close + 2;
    } else {
      // Only the opening mark is passed over, not the whole span, so in "<#x <#A#>" the
      // placeholder A is still found on the next round.
      out += "<#";
      pos = open + 2;
    }
  }
  out.append(templ, pos, std::string::npos);
  return out;
}

// Wraps a send so that its outcome is logged under the caller's tag, as sendConfirmed, sendFailed
// or, for a message first held pending, a later sendLeft. The script must be a single expression
// and must not begin with a line break: it follows "return", which a line break would end, and the
// call would not run.
std::string ConfirmedSendScript(const std::string& script, const std::string& tag) {
  const std::string quoted = JsStringContent(tag);
  // Builds one console statement. The suffix follows the tag inside the same string, so with tag 7
  // a pending message reports "7 pending" and a confirmed one just "7".
  const auto line = [&](const char* name, const char* suffix) {
    return std::string(R"(console.log(JSON.stringify({"name":")") + name + R"(","result":")" + quoted + suffix +
           R"("}));)";
  };
  // Whatever the call gives (a value, a promise) resolves the function's
  // promise, and its exception rejects it. A template that ends in ";" ends
  // the return statement, which the function body takes as well. A call
  // that answers false has refused the send, and so has the web client
  // when it gives the message up (its ack -1), at once or later. A message
  // the web client holds pending (its ack 0) is watched, with every other
  // one still pending, by one timer of the page's, until its ack reaches 1
  // (its server has it) or -1 (given up).
  return "(async function(){return " + script + "})().then(function(r){" +
         R"JS(var o=r!==null&&typeof r==="object";if(r===false||(o&&r.ack===-1)){)JS" + line("sendFailed", "") +
         R"JS(}else if(o&&r.ack===0){)JS" + line("sendConfirmed", " pending") +
         R"JS(var w=window.__tmxLeaving||(window.__tmxLeaving={list:[],timer:0});)JS"
         R"JS(w.list.push({m:r,left:function(){)JS" +
         line("sendLeft", "") + R"JS(},failed:function(){)JS" + line("sendFailed", "") +
         R"JS(}});if(!w.timer)w.timer=setInterval(function(){w.list=w.list.filter(function(e){)JS"
         R"JS(if(e.m.ack===-1){e.failed();return false;})JS"
         R"JS(if(!(e.m.ack>=1))return true;e.left();return false;});)JS"
         R"JS(if(!w.list.length){clearInterval(w.timer);w.timer=0;}},)JS" +
         std::to_string(kLeaveWatchMs) + ");}else{" + line("sendConfirmed", "") + "}},function(){" +
         line("sendFailed", "") + "});";
}

// The page answers with the tag, a space and true or false, for example "7 true". The chain of
// tests makes a missing object give false instead of an exception, so a page still loading also
// answers.
std::string WebClientReadyScript(const std::string& tag) {
  return R"JS(console.log(JSON.stringify({name:"webClientReady",result:")JS" + JsStringContent(tag) +
         R"JS( "+String(!!(window.WAPI&&window.Store&&window.Store.Chat))}));)JS";
}

std::string UnreadReportScript(const std::string& call, const std::string& tag) {
  // Whatever the call gives (a value once its report has gone out, or a
  // promise settled by the report) comes before the tag; a call that fails
  // sends the tag followed by " failed".
  const std::string line = R"JS(console.log(JSON.stringify({name:"unreadReported",result:")JS" + JsStringContent(tag);
  // The shared piece stops inside the string after the tag, and each branch closes it: the first
  // directly, the second after adding " failed". The call may end in a semicolon, because it
  // stands as a return statement in its own function body.
  return "(async function(){return " + call + "})().then(function(){" + line + R"JS("}));},function(){)JS" + line +
         R"JS( failed"}));});)JS";
}

// ---- execution ----

bool TConsoleCommands::ExecuteJS(const std::string& script, bool direct, const std::string& url,
                                 int startLine) {
  // The common way in for commands that need a connection. It returns false without running
  // anything once the engine configuration carries an internal error, and throws when not
  // connected. The error is tested first, so with it set a lost connection is not reported from
  // here.
  const TBusyScope busy(FBusy);
  // Without a configuration, as after the engine has been let go, this test is skipped and the
  // connection check decides.
  if (IRAzaverEngineConfig* config = EngineConfig(); config != nullptr && config->ErrorInt()) return false;
  if (!Conectado()) throw Exception(MsgText(MSG_ExceptNotConnected));
  return RunInMainFrame(script, direct, url, startLine);
}

// Runs without the error and connection checks and drops the result; StartMonitor relies on this.
void TConsoleCommands::ExecuteJSDir(const std::string& script, const std::string& url, int startLine) {
  const TBusyScope busy(FBusy);
  RunInMainFrame(script, true, url, startLine);
}

// Called at the start of a command although ExecuteJS checks again: there the error flag returns
// first, whereas here a missing connection throws in either case.
void TConsoleCommands::RequireConnected() const {
  if (!Conectado()) throw Exception(MsgText(MSG_ExceptNotConnected));
}

// The result of ExecuteJS is dropped, so a script withheld because of the error flag goes
// unnoticed by the caller; only exceptions get through.
void TConsoleCommands::RunNow(const std::string& script) {
  ExecuteJS(script, true);
}
// Passes the result on, which GetAllChats and GetAllContacts store as their request flag.
bool TConsoleCommands::RunHandedOver(const std::string& script) {
  return ExecuteJS(script, false);
}

// Sends nothing to the page. The contact flag is cleared first, so a handler run by processEvents
// can already request contacts again, and the initialised notification goes out after the pending
// events.
void TConsoleCommands::ReleaseConnection() {
  const TBusyScope busy(FBusy);
  FgettingContact = false;
  // Skipped when there is no Qt application object, since there is then no event queue to serve.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
  SendNotificationCenterDirect(Th_Initialized, nullptr);
}

// ---- sending ----

void TConsoleCommands::Send(const std::string& vNum, const std::string& vText) {
  // SentText prepares the matching record from the same text, so a change to how the text is
  // treated here must be made there too.
  RequireConnected();
  RunNow(FillTemplate(R"(window.WAPI.sendMessageToID("<#MSG_PHONE#>","<#MSG_CORPO#>"))",
                      {{"MSG_PHONE", Quoted(vNum)}, {"MSG_CORPO", FreeText(vText)}}));
}

void TConsoleCommands::SendBase64(const std::string& vBase64, const std::string& vNum,
                                  const std::string& vFileName, const std::string& vText) {
  RequireConnected();
  // The slots are filled by name, so the list need not follow the order of the script's arguments.
  // The page gets only the file's name, without its folder.
  RunNow(FillTemplate(
      R"(window.WAPI.sendImage("<#MSG_BASE64#>","<#MSG_PHONE#>", "<#MSG_NOMEARQUIVO#>", "<#MSG_CORPO#>"))",
      {{"MSG_PHONE", Quoted(vNum)},
       {"MSG_NOMEARQUIVO", Quoted(FileNameOnly(Trim(vFileName)))},
       {"MSG_CORPO", FreeText(vText)},
       {"MSG_BASE64", Quoted(WithoutLineBreaks(vBase64))}}));
}

void TConsoleCommands::SendButtons(const std::string& phoneNumber, const std::string& titleText,
                                   const std::string& buttons, const std::string& footerText,
                                   const std::string& /*etapa*/) {
  RequireConnected();
  // The buttons slot has no quotes, so a JSON array reaches the page as an array. The footer goes
  // through Quoted and keeps its line breaks as they are, while the title has them rewritten.
  RunNow(FillTemplate(
      R"(window.WAPI.sendButtons("<#MSG_PHONE#>","<#MSG_TITLE#>",<#MSG_BUTTONS#>,"<#MSG_FOOTER#>"))",
      {{"MSG_PHONE", Quoted(phoneNumber)},
       {"MSG_TITLE", FreeText(titleText)},
       {"MSG_BUTTONS", JsRawExpression(Trim(buttons))},
       {"MSG_FOOTER", Quoted(footerText)}}));
}

void TConsoleCommands::SendButtonList(const std::string& phoneNumber, const std::string& titleText1,
                                      const std::string& titleText2, const std::string& titleButton,
                                      const std::string& options, const std::string& /*etapa*/) {
  RequireConnected();
  // The third argument is fixed as an empty string; the second title is the fourth.
  RunNow(FillTemplate(
      R"(window.WAPI.sendOptions("<#MSG_PHONE#>","<#MSG_TITLE1#>","","<#MSG_TITLE2#>","<#MSG_TITLEBUTTON#>",<#MSG_OPTIONS#>))",
      {{"MSG_PHONE", Quoted(phoneNumber)},
       {"MSG_TITLE1", FreeText(titleText1)},
       {"MSG_TITLE2", FreeText(titleText2)},
       {"MSG_TITLEBUTTON", FreeText(titleButton)},
       {"MSG_OPTIONS", JsRawExpression(Trim(options))}}));
}

void TConsoleCommands::SendContact(const std::string& vNumDest, const std::string& vNum,
                                   const std::string& /*vNameContact*/) {
  RequireConnected();
  // The receiver comes first and the number of the card being sent second, in the script as in the
  // parameters.
  RunNow(FillTemplate(R"(window.WAPI.sendContact("<#MSG_PHONE_DEST#>", "<#MSG_PHONE#>"))",
                      {{"MSG_PHONE_DEST", Quoted(vNumDest)}, {"MSG_PHONE", Quoted(vNum)}}));
}

void TConsoleCommands::SendLinkPreview(const std::string& vNum, const std::string& vLinkPreview,
                                       const std::string& vText) {
  RequireConnected();
  // The link is trimmed but its inside is left alone, as in SentLink, so Shows can find the same
  // text in the message.
  RunNow(FillTemplate(
      R"(window.WAPI.sendLinkWithAutoPreview("<#MSG_PHONE#>", "<#MSG_LINK#>", "<#MSG_CORPO#>"))",
      {{"MSG_PHONE", Quoted(vNum)}, {"MSG_LINK", Quoted(vLinkPreview)}, {"MSG_CORPO", FreeText(vText)}}));
}

void TConsoleCommands::SendLocation(const std::string& vNum, const std::string& vLat, const std::string& vLng,
                                    const std::string& vName, const std::string& vAddress) {
  RequireConnected();
  // The coordinates are passed as strings, not numbers, so their digits reach the page as the
  // caller wrote them.
  RunNow(FillTemplate(
      R"(window.WAPI.sendLocation("<#MSG_PHONE#>",{lat:"<#MSG_LAT#>",lng:"<#MSG_LNG#>",name:"<#MSG_NAME#>",address:"<#MSG_ADDRESS#>",});)",
      {{"MSG_PHONE", Quoted(vNum)},
       {"MSG_LAT", Quoted(vLat)},
       {"MSG_LNG", Quoted(vLng)},
       {"MSG_NAME", FreeText(vName)},
       {"MSG_ADDRESS", FreeText(vAddress)}}));
}

void TConsoleCommands::SendPool(const std::string& vGroupID, const std::string& vTitle,
                                const std::string& vSurvey) {
  RequireConnected();
  // The options slot is unquoted and expects a JSON array or object; other text would arrive as
  // one string.
  RunNow(FillTemplate(R"(window.WAPI.sendPool("<#MSG_GROUPID#>","<#MSG_TITLE#>", <#MSG_SURVEY#>))",
                      {{"MSG_GROUPID", Quoted(vGroupID)},
                       {"MSG_TITLE", FreeText(vTitle)},
                       {"MSG_SURVEY", JsRawExpression(Trim(vSurvey))}}));
}

// ---- chats and queries ----

void TConsoleCommands::ReadMessages(const std::string& vID) {
  // Has no connection check of its own and relies on the one in ExecuteJS.
  RunHandedOver(FillTemplate(R"(window.WAPI.sendSeen("<#MSG_PHONE#>"))", {{"MSG_PHONE", Quoted(vID)}}));
}

// The automation script gives the chat's messages in the web client's
// order and shape; ours after a message asked about are reported, with what
// tells them apart, never a file's content. Places count in the chat, so
// neither the program's clock nor the page's decides. Only a message the
// web client marks as sent (its ack 1 or more: its server has it) counts: a
// pending one (0) or a failed one (-1) is still in the page alone. Each
// message asked about brings up to 100 of ours after it, so a chat long
// past an earlier one still shows what followed a later one.
void TConsoleCommands::GetSentMessages(const std::string& vID, const std::vector<std::string>& anchors,
                                       const std::string& check) {
  RequireConnected();
  // With anchors at places 10 and 50, our message at 30 counts towards the first and one at 51
  // towards both; it is listed if either still has fewer than 100. Pending messages are included
  // with their ack of 0, and a negative or absent ack is left out. Any failure gives null lists,
  // and the chat and check values come back so the answer can be matched to its question.
  RunNow(FillTemplate(
      R"JS((async function(){var anchors=<#ANCHORS#>,limit=100;)JS"
      R"JS(var all=await window.WAPI.getAllMessagesInChat("<#MSG_PHONE#>",true,false);)JS"
      R"JS(if(!Array.isArray(all))return null;)JS"
      R"JS(var idOf=function(m){var id=m&&m.id;return id&&typeof id==="object"?String(id._serialized||id.id||""):String(id||"");};)JS"
      R"JS(var found={},places=[];all.forEach(function(m,i){var id=idOf(m);)JS"
      R"JS(if(anchors.indexOf(id)>=0){found[id]=i;places.push({at:i,taken:0});}});)JS"
      R"JS(var thumbnails=["image","video","document","audio","ptt","sticker","location"],mine=[];)JS"
      R"JS(all.forEach(function(m,i){if(!m||!(m.fromMe===true||(!!m.id&&m.id.fromMe===true))||!(Number(m.ack)>=0))return;)JS"
      R"JS(var wanted=false;places.forEach(function(p){if(i>p.at&&p.taken<limit){++p.taken;wanted=true;}});)JS"
      R"JS(if(!wanted)return;)JS"
      R"JS(var type=String(m.type||"");mine.push({i:i,ack:Math.floor(Number(m.ack)),type:type,body:thumbnails.indexOf(type)>=0?"":String(m.body||""),)JS"
      R"JS(caption:String(m.caption||""),filename:String(m.filename||""),)JS"
      R"JS(lat:m.lat==null?"":String(m.lat),lng:m.lng==null?"":String(m.lng)});});)JS"
      R"JS(return {anchors:found,messages:mine};})().catch(function(){return null;}).then(function(r){)JS"
      R"JS(console.log(JSON.stringify({name:"chatSentMessages",result:JSON.stringify({chat:"<#MSG_PHONE#>",)JS"
      R"JS(check:"<#CHECK#>",anchors:r?r.anchors:null,messages:r?r.messages:null})}));});)JS",
      {{"MSG_PHONE", Quoted(vID)},
       {"ANCHORS", nlohmann::json(anchors).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace)},
       {"CHECK", Quoted(check)}}));
}

// Reports the other side's messages that follow the anchor, under the getUnreadMessages name and
// with an unread count of 0. If the anchor is not in the chat, nothing follows it, or the page
// call fails, no line is logged, so a caller must not wait for an answer.
void TConsoleCommands::GetMessagesReadWith(const std::string& vID, const std::string& anchor) {
  RequireConnected();
  // If an id occurs twice the last place is used. Each message is copied to a plain object with
  // inherited properties included, which JSON.stringify would otherwise skip, and the original
  // stays unchanged. A missing sender is built from the message's from field, or else from the
  // chat's id.
  RunNow(FillTemplate(
      R"JS((async function(){var id="<#MSG_PHONE#>",anchor=<#ANCHOR#>;)JS"
      R"JS(var all=await window.WAPI.getAllMessagesInChat(id,false,false);)JS"
      R"JS(if(!Array.isArray(all))return;)JS"
      R"JS(var idOf=function(m){var i=m&&m.id;return i&&typeof i==="object"?String(i._serialized||i.id||""):String(i||"");};)JS"
      R"JS(var at=-1;all.forEach(function(m,i){if(idOf(m)===anchor)at=i;});if(at<0)return;)JS"
      R"JS(var theirs=all.slice(at+1).filter(function(m){return m&&!(m.fromMe===true||(!!m.id&&m.id.fromMe===true));});)JS"
      R"JS(if(!theirs.length)return;)JS"
      R"JS(var messages=theirs.map(function(m){var c={};for(var k in m)c[k]=m[k];c.id=idOf(m);)JS"
      R"JS(if(!c.sender||typeof c.sender!=="object"){var f=m.from;c.sender={id:String(f&&typeof f==="object"?f._serialized||"":f||id)};})JS"
      R"JS(return c;});)JS"
      R"JS(console.log(JSON.stringify({name:"getUnreadMessages",result:JSON.stringify({result:[)JS"
      R"JS({id:id,isGroup:false,kind:"chat",unreadCount:0,messages:messages}]})}));)JS"
      R"JS(})().catch(function(){});)JS",
      {{"MSG_PHONE", Quoted(vID)},
       {"ANCHOR", nlohmann::json(anchor).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace)}}));
}

void TConsoleCommands::AskWebClientReady(const std::string& tag) {
  // Connection is still required, since RunNow goes through ExecuteJS; the answer arrives later on
  // the console.
  RunNow(WebClientReadyScript(tag));
}

void TConsoleCommands::DeleteMessages(const std::string& vID) {
  RunHandedOver(
      FillTemplate(R"(window.WAPI.deleteConversation("<#MSG_PHONE#>"))", {{"MSG_PHONE", Quoted(vID)}}));
}

// The seen mark is handed over before the deletion, but neither call waits for the page to finish.
// If the first throws, the deletion is not requested.
void TConsoleCommands::ReadMessagesAndDelete(const std::string& vID) {
  const std::string id = Trim(vID);
  ReadMessages(id);
  DeleteMessages(id);
}

namespace {
// In JavaScript these are assignments, not named arguments: each sets a variable and passes the
// string "True" by position, so the order of the three is what counts. The final semicolon is
// accepted by UnreadReportScript.
constexpr const char* kUnreadMessagesCall =
    R"(window.WAPI.getUnreadMessages(includeMe="True", includeNotifications="True", use_unread_count="True");)";
}  // namespace

void TConsoleCommands::GetUnreadMessages() {
  RunHandedOver(kUnreadMessagesCall);
}

void TConsoleCommands::AskUnreadReport(const std::string& tag) {
  // Runs the same call as GetUnreadMessages but adds a tagged line when it ends, so the caller can
  // tell that this particular request is over.
  RunNow(UnreadReportScript(kUnreadMessagesCall, tag));
}

void TConsoleCommands::GetAllChats() {
  // A request already under way makes a second one do nothing. The flag takes the result of the
  // hand-over, so a request withheld by the error flag leaves it false and the next call may try
  // again.
  if (FgettingChats) return;
  try {
    FgettingChats = RunHandedOver("window.WAPI.getAllChats();");
  } catch (...) {
    // An exception must not leave the flag set, or later calls would return at once without
    // asking.
    FgettingChats = false;
    throw;
  }
}

// With true, no contacts are requested: the call only releases the connection and announces it as
// initialised.
void TConsoleCommands::GetAllContacts(bool PIgnorarLeitura1) {
  if (PIgnorarLeitura1) {
    ReleaseConnection();
    return;
  }
  if (FgettingContact) return;
  try {
    // Follows the same pattern as GetAllChats; ReleaseConnection clears this flag as well.
    FgettingContact = RunHandedOver("window.WAPI.getAllContacts();");
  } catch (...) {
    FgettingContact = false;
    throw;
  }
}

// Shares the release path of GetAllContacts, but keeps no flag, so repeated calls each ask the
// page again.
void TConsoleCommands::GetAllGroups(bool PIgnorarLeitura1) {
  if (PIgnorarLeitura1) {
    ReleaseConnection();
    return;
  }
  RunHandedOver("window.WAPI.getAllGroups();");
}

void TConsoleCommands::GetBatteryLevel() {
  RunHandedOver("window.WAPI.getBatteryLevel();");
}
void TConsoleCommands::GetMyNumber() {
  RunHandedOver("getMyNumber();");
}

void TConsoleCommands::GetProfilePicThumbURL(const std::string& AProfilePicThumbURL) {
  RunHandedOver(FillTemplate(R"(window.WAPI.teste("<#PROFILE_PICTHUMB_URL#>");)",
                             {{"PROFILE_PICTHUMB_URL", Quoted(AProfilePicThumbURL)}}));
}

void TConsoleCommands::CheckIsValidNumber(const std::string& vNumber) {
  RequireConnected();
  // Success and failure are both reported under the same console name; only the content of the
  // result tells them apart.
  RunHandedOver(FillTemplate(
      R"(window.WAPI.isValidNumber("<#MSG_PHONE#>").then(result => SetConsoleMessage("GetCheckIsValidNumber", JSON.stringify(result))).catch(error => SetConsoleMessage("GetCheckIsValidNumber", JSON.stringify(error)));)",
      {{"MSG_PHONE", Quoted(vNumber)}}));
}

void TConsoleCommands::NewCheckIsValidNumber(const std::string& vNumber) {
  RequireConnected();
  RunHandedOver(FillTemplate(R"(window.WAPI.checkNumberStatus("<#PHONE#>");)", {{"PHONE", Quoted(vNumber)}}));
}

void TConsoleCommands::CheckDelivered() {
  RunHandedOver("window.WAPI.getDelivered();");
}
void TConsoleCommands::CheckIsConnected() {
  RunHandedOver("window.WAPI.isConnected();");
}
void TConsoleCommands::ISLoggedin() {
  RunHandedOver("WAPI.isLoggedIn();");
}

void TConsoleCommands::StartMonitor(int Seconds) {
  // Goes around the connection check through ExecuteJSDir, so the monitor can be started before
  // the connection is established. The interval is passed on without a range check.
  ExecuteJSDir(FillTemplate("startMonitor(intervalSeconds=<#TEMPO#>)", {{"TEMPO", std::to_string(Seconds)}}),
               "about:blank", 0);
}

void TConsoleCommands::StopMonitor() {
  // Unlike StartMonitor, this needs a connection and throws without one.
  RunNow("stopMonitor();");
}
void TConsoleCommands::consoleClear() {
  RunNow("console.clear();");
}
void TConsoleCommands::Logout() {
  // The storage is emptied before the reload, so the page starts again without what it had saved
  // there.
  RunNow("localStorage.clear(); location.reload();");
}

// ---- groups and profile ----

void TConsoleCommands::CreateGroup(const std::string& vGroupName, const std::string& PParticipantNumber) {
  RequireConnected();
  // The group list is requested three seconds later by a page timer, not when the creation ends,
  // so a slower creation may be absent from that list. The group commands below that use
  // setTimeout work the same way.
  RunNow(FillTemplate(
      R"(window.WAPI.createGroup("<#GROUP_NAME#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getAllGroups(); }, 3000);)",
      {{"GROUP_NAME", Quoted(vGroupName)}, {"PARTICIPANT_NUMBER", Quoted(PParticipantNumber)}}));
}

void TConsoleCommands::GroupAddParticipant(const std::string& vIDGroup, const std::string& vNumber) {
  RequireConnected();
  // The refresh asks for this group's participants only, which is why the group id fills two
  // slots; FillTemplate replaces each of them.
  RunNow(FillTemplate(
      R"(window.WAPI.addParticipant("<#GROUP_ID#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getGroupParticipantIDs("<#GROUP_ID#>"); }, 3000);)",
      {{"GROUP_ID", Quoted(vIDGroup)}, {"PARTICIPANT_NUMBER", Quoted(vNumber)}}));
}

void TConsoleCommands::GroupRemoveParticipant(const std::string& vIDGroup, const std::string& vNumber) {
  RequireConnected();
  RunNow(FillTemplate(
      R"(window.WAPI.removeParticipant("<#GROUP_ID#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getGroupParticipantIDs("<#GROUP_ID#>"); }, 3000);)",
      {{"GROUP_ID", Quoted(vIDGroup)}, {"PARTICIPANT_NUMBER", Quoted(vNumber)}}));
}

void TConsoleCommands::GroupPromoteParticipant(const std::string& vIDGroup, const std::string& vNumber) {
  RequireConnected();
  // The refresh asks for the administrators, since a promotion changes that list and not the
  // participants.
  RunNow(FillTemplate(
      R"(window.WAPI.promoteParticipant("<#GROUP_ID#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getGroupAdmins("<#GROUP_ID#>"); }, 3000);)",
      {{"GROUP_ID", Quoted(vIDGroup)}, {"PARTICIPANT_NUMBER", Quoted(vNumber)}}));
}

void TConsoleCommands::GroupDemoteParticipant(const std::string& vIDGroup, const std::string& vNumber) {
  RequireConnected();
  RunNow(FillTemplate(
      R"(window.WAPI.demoteParticipant("<#GROUP_ID#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getGroupAdmins("<#GROUP_ID#>"); }, 3000);)",
      {{"GROUP_ID", Quoted(vIDGroup)}, {"PARTICIPANT_NUMBER", Quoted(vNumber)}}));
}

void TConsoleCommands::GroupDelete(const std::string& vIDGroup) {
  RequireConnected();
  // Uses the same page call as DeleteMessages, then refreshes the group list.
  RunNow(FillTemplate(
      R"(window.WAPI.deleteConversation("<#GROUP_ID#>");setTimeout(function(){ window.WAPI.getAllGroups(); }, 3000);)",
      {{"GROUP_ID", Quoted(vIDGroup)}}));
}

void TConsoleCommands::GroupJoinViaLink(const std::string& vLinkGroup) {
  RequireConnected();
  RunNow(FillTemplate(
      R"(window.WAPI.joinGroupViaLink("<#GROUP_LINK#>");setTimeout(function(){ window.WAPI.getAllGroups(); }, 3000);)",
      {{"GROUP_LINK", Quoted(vLinkGroup)}}));
}

void TConsoleCommands::GroupLeave(const std::string& vIDGroup) {
  RequireConnected();
  // Requests no list afterwards, unlike deleting or joining a group.
  RunNow(FillTemplate(R"(window.WAPI.leaveGroup("<#GROUP_ID#>");)", {{"GROUP_ID", Quoted(vIDGroup)}}));
}

void TConsoleCommands::listGroupAdmins(const std::string& vIDGroup) {
  // The queries from here on leave the connection check to ExecuteJS, so with the error flag set
  // they return quietly even when disconnected.
  RunNow(FillTemplate(R"(window.WAPI.getGroupAdmins("<#GROUP_ID#>");)", {{"GROUP_ID", Quoted(vIDGroup)}}));
}

void TConsoleCommands::listGroupContacts(const std::string& vIDGroup) {
  RunNow(FillTemplate(R"(window.WAPI.getGroupParticipantIDs("<#GROUP_ID#>");)",
                      {{"GROUP_ID", Quoted(vIDGroup)}}));
}

void TConsoleCommands::getGroupInviteLink(const std::string& vIDGroup) {
  RunNow(
      FillTemplate(R"(window.WAPI.getGroupInviteLink("<#GROUP_ID#>");)", {{"GROUP_ID", Quoted(vIDGroup)}}));
}

void TConsoleCommands::revokeGroupInviteLink(const std::string& vIDGroup) {
  RunNow(FillTemplate(R"(window.WAPI.revokeGroupInviteLink("<#GROUP_ID#>");)",
                      {{"GROUP_ID", Quoted(vIDGroup)}}));
}

void TConsoleCommands::setNewName(const std::string& newName) {
  // The name is trimmed and escaped, but its line breaks are not rewritten as they are for message
  // text.
  RunNow(FillTemplate(R"(window.WAPI.setMyName("<#NEW_NAME#>");)", {{"NEW_NAME", Quoted(newName)}}));
}

void TConsoleCommands::setNewStatus(const std::string& newStatus) {
  RunNow(FillTemplate(R"(window.WAPI.setMyStatus("<#NEW_STATUS#>");)", {{"NEW_STATUS", Quoted(newStatus)}}));
}

void TConsoleCommands::fGetMe() {
  RunNow("window.WAPI.getMe();");
}

void TConsoleCommands::getStatus(const std::string& vTelefone) {
  RunNow(FillTemplate(R"(window.WAPI.getStatus("<#PHONE#>");)", {{"PHONE", Quoted(vTelefone)}}));
}

void TConsoleCommands::CleanChat(const std::string& vTelefone) {
  RunNow(FillTemplate(R"(window.WAPI.clearChat("<#PHONE#>");)", {{"PHONE", Quoted(vTelefone)}}));
}

}  // namespace tmx
