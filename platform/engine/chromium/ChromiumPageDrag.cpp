#include "platform/engine/chromium/ChromiumPageDrag.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/engine/EngineLog.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx::engine::chromium {

namespace {

using Json = nlohmann::json;

// Decoded straight into the result (a drag's text may be tens of megabytes): UTF-16 units never
// outnumber the UTF-8 bytes, an invalid byte becoming one replacement character. Text that is not
// ASCII decodes to fewer units than bytes: the result then holds only what it uses.
std::u16string U16Of(const std::string& text) {
  std::u16string out(text.size(), u'\0');
  QStringDecoder decode(QStringDecoder::Utf8);
  QChar* start = reinterpret_cast<QChar*>(out.data());
  out.resize(
      static_cast<size_t>(decode.appendToBuffer(start, QByteArrayView(text.data(), text.size())) - start));
  out.shrink_to_fit();
  return out;
}

// The bytes of the block a string holds outside itself, its terminator included (none for a short
// string, which lies inside the string).
template <typename Text>
size_t BlockBytes(const Text& text) {
  const auto inside = reinterpret_cast<std::uintptr_t>(&text);
  const auto data = reinterpret_cast<std::uintptr_t>(text.data());
  if (data >= inside && data < inside + sizeof(Text)) return 0;
  return (text.capacity() + 1) * sizeof(typename Text::value_type);
}

// Reads a drag's message as the parser walks it, keeping only what the program's drag data holds. Every
// container is told by what it is in the message (the message, its params, their data, the items, one
// item, the files, or something else, which is passed over); a value is told by its container and key.
class DragReader : public nlohmann::json_sax<Json> {
 public:
  PageDragStart Result() && {
    if (drag_.misfit.empty() && method_ != kPageDragMethod) Misfit("it is no page's drag");
    // What goes on holds only what it uses (PageDragBytesAtMost).
    drag_.contents.files.shrink_to_fit();
    drag_.misfit.shrink_to_fit();
    return std::move(drag_);
  }

  bool null() override {
    // A field that is null is absent; an element of a list is not.
    switch (Here()) {
      case Slot::Item:
        return NoItem();
      case Slot::File:
        return NoFile();
      case Slot::Top:
        return Misfit("no JSON object");
      default:
        return true;
    }
  }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t n) override { return Here() == Slot::Mask ? Mask(n) : Scalar(); }
  bool number_unsigned(number_unsigned_t n) override {
    return Here() != Slot::Mask                       ? Scalar()
           : n > std::numeric_limits<uint32_t>::max() ? Misfit("\"dragOperationsMask\" is out of range")
                                                      : Mask(static_cast<int64_t>(n));
  }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool binary(binary_t&) override { return Scalar(); }

  bool string(string_t& text) override {
    switch (Here()) {
      case Slot::Method:
        method_ = std::move(text);
        return true;
      case Slot::Session:
        drag_.session.assign(text);  // the parser's buffer, which may be larger than its text, stays
        return true;
      case Slot::MimeType:
        item_.type = std::move(text);
        return true;
      case Slot::ItemData:
        item_.data = std::move(text);
        return true;
      case Slot::Title:
        item_.title = std::move(text);
        return true;
      case Slot::BaseUrl:
        item_.base_url = std::move(text);
        return true;
      case Slot::File:
        Element(files_, "files");
        if (drag_.misfit.empty()) AddFile(text);
        return true;
      default:
        return Scalar();
    }
  }

  bool start_object(std::size_t) override {
    switch (Here()) {
      case Slot::Top:
        return Enter(Node::Message);
      case Slot::Params:
        return Enter(Node::Params);
      case Slot::Data:
        return Enter(Node::Data);
      case Slot::Item:
        Element(items_, "items");
        item_ = {};
        return Enter(Node::Item);
      case Slot::File:
        return NoFile() && Enter(Node::Other);
      case Slot::Other:
        return Enter(Node::Other);
      default:
        return Misfit(Expected()) && Enter(Node::Other);
    }
  }
  bool start_array(std::size_t) override {
    switch (Here()) {
      case Slot::Items:
        return Enter(Node::Items);
      case Slot::Files:
        return Enter(Node::Files);
      case Slot::Other:
        return Enter(Node::Other);
      case Slot::Item:
        return NoItem() && Enter(Node::Other);
      case Slot::File:
        return NoFile() && Enter(Node::Other);
      default:
        return Misfit(Expected()) && Enter(Node::Other);
    }
  }
  bool key(string_t& key) override {
    if (nodes_.back() != Node::Other) key_ = std::move(key);
    return true;
  }
  bool end_object() override {
    if (nodes_.back() == Node::Item && drag_.misfit.empty()) TakeItem();
    nodes_.pop_back();
    return true;
  }
  bool end_array() override {
    nodes_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    Misfit("no JSON object");
    return false;
  }

 private:
  // What a container is, and what a value is by its place.
  enum class Node { Message, Params, Data, Items, Item, Files, Other };
  enum class Slot {
    Top,
    Method,
    Session,
    Params,
    Data,
    Items,
    Item,
    Files,
    File,
    Mask,
    MimeType,
    ItemData,
    Title,
    BaseUrl,
    Other
  };

  // The place of the value the parser reads now. Once the drag is known not to fit, only the session
  // is still read (the page's drag is cancelled on it).
  Slot Here() const {
    if (nodes_.empty()) return Slot::Top;
    const bool misfit = !drag_.misfit.empty();
    switch (nodes_.back()) {
      case Node::Message:
        return key_ == "sessionId" ? Slot::Session
               : misfit            ? Slot::Other
               : key_ == "method"  ? Slot::Method
               : key_ == "params"  ? Slot::Params
                                   : Slot::Other;
      case Node::Params:
        return !misfit && key_ == "data" ? Slot::Data : Slot::Other;
      case Node::Data:
        return misfit                         ? Slot::Other
               : key_ == "items"              ? Slot::Items
               : key_ == "files"              ? Slot::Files
               : key_ == "dragOperationsMask" ? Slot::Mask
                                              : Slot::Other;
      case Node::Items:
        return misfit ? Slot::Other : Slot::Item;
      case Node::Item:
        return misfit               ? Slot::Other
               : key_ == "mimeType" ? Slot::MimeType
               : key_ == "data"     ? Slot::ItemData
               : key_ == "title"    ? Slot::Title
               : key_ == "baseURL"  ? Slot::BaseUrl
                                    : Slot::Other;
      case Node::Files:
        return misfit ? Slot::Other : Slot::File;
      case Node::Other:
        return Slot::Other;
    }
    return Slot::Other;
  }

  // What the value at the current place should have been.
  std::string Expected() const {
    switch (Here()) {
      case Slot::Top:
        return "no JSON object";
      case Slot::Params:
      case Slot::Data:
        return "\"" + key_ + "\" is no object";
      case Slot::Items:
      case Slot::Files:
        return "\"" + key_ + "\" is no array";
      case Slot::Mask:
        return "\"" + key_ + "\" is no integer";
      default:
        return "\"" + key_ + "\" is no string";
    }
  }

  // A scalar that is no string: only the mask, and what is passed over, may be one.
  bool Scalar() {
    switch (Here()) {
      case Slot::Other:
        return true;
      case Slot::Item:
        return NoItem();
      case Slot::File:
        return NoFile();
      default:
        return Misfit(Expected());
    }
  }

  // The browser writes the mask of every operation as -1.
  bool Mask(int64_t n) {
    if (n < std::numeric_limits<int32_t>::min() || n > int64_t{std::numeric_limits<uint32_t>::max()})
      return Misfit("\"dragOperationsMask\" is out of range");
    drag_.allowed_ops = static_cast<uint32>(n);
    return true;
  }

  // One more element of the items or the files; past the bound the drag does not fit. Always true, as
  // Misfit below.
  bool Element(size_t& count, const char* what) {
    if (++count > kMaxDragEntries && drag_.misfit.empty())
      drag_.misfit = "it carries more than " + std::to_string(kMaxDragEntries) + " " + what;
    return true;
  }

  // An element of the items that is no object, of the files that is no string.
  bool NoItem() {
    Element(items_, "items");
    return Misfit("an item is no object");
  }
  bool NoFile() {
    Element(files_, "files");
    return Misfit("a file is no string");
  }

  // The drag does not fit, and why; always true, so that the parser goes on (to the session).
  bool Misfit(const std::string& why) {
    if (drag_.misfit.empty()) drag_.misfit = "its message does not fit: " + why;
    return true;
  }

  bool Enter(Node node) {
    nodes_.push_back(node);
    return true;
  }

  // The first item of each kind is what the program's drag data holds.
  void TakeItem() {
    DragContents& c = drag_.contents;
    if (item_.type == "text/plain" && c.fragment_text.empty()) {
      c.fragment_text = U16Of(item_.data);
    } else if (item_.type == "text/html" && c.fragment_html.empty()) {
      c.fragment_html = U16Of(item_.data);
      c.fragment_base_url = U16Of(item_.base_url);
    } else if (item_.type == "text/uri-list" && c.link_url.empty()) {
      // A list of addresses, one a line: the first is the link.
      const std::u16string list = U16Of(item_.data);
      c.link_url = list.substr(0, list.find_first_of(u"\r\n"));
      c.link_title = U16Of(item_.title);
    }
  }

  void AddFile(const std::string& file) {
    const QString path = QString::fromStdString(file);
    drag_.contents.files.emplace_back(path.toStdU16String(), path.section('/', -1).toStdU16String());
  }

  struct Item {
    std::string type, data, title, base_url;
  };
  PageDragStart drag_;
  std::string method_;
  std::vector<Node> nodes_;
  std::string key_;
  Item item_;
  size_t items_ = 0, files_ = 0;
};

}  // namespace

nlohmann::json NoDragData() {
  return {{"items", Json::array()}, {"dragOperationsMask", 0}};
}

size_t PageDragStart::Bytes() const {
  const DragContents& c = contents;
  size_t bytes = sizeof(PageDragStart) + BlockBytes(session) + BlockBytes(misfit) + BlockBytes(c.link_url) +
                 BlockBytes(c.link_title) + BlockBytes(c.link_metadata) + BlockBytes(c.fragment_text) +
                 BlockBytes(c.fragment_html) + BlockBytes(c.fragment_base_url) +
                 c.files.capacity() * sizeof(c.files[0]);
  for (const auto& [path, name] : c.files) bytes += BlockBytes(path) + BlockBytes(name);
  return bytes;
}

size_t PageDragBytesAtMost(size_t text_bytes) {
  // Each string the drag holds has a terminator: a file's two, the items' five texts, the session; and
  // the reason of a misfit is a sentence of its own around a key of the message at most.
  constexpr size_t kPerFile = sizeof(decltype(DragContents::files)::value_type) + 2 * sizeof(char16_t);
  constexpr size_t kTexts = 6 * sizeof(char16_t);
  constexpr size_t kMisfitSentence = 128;
  return sizeof(PageDragStart) + 4 * text_bytes + kMaxDragEntries * kPerFile + kTexts + kMisfitSentence;
}

PageDragStart ReadPageDrag(std::string_view message) {
  DragReader reader;
  Json::sax_parse(message, &reader);
  return std::move(reader).Result();
}

void PageDrag::Started(PageDragStart drag, QPointF at, const Offer& offer) {
  if (!drag.misfit.empty()) return Cancel(drag.misfit, at);
  running_ = true;
  if (!offer(std::move(drag.contents), drag.allowed_ops)) End(at.x(), at.y());
}

void PageDrag::Cancel(const std::string& why, QPointF at) {
  WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: a drag the page started was ended: " + why);
  running_ = true;
  End(at.x(), at.y());
}

void PageDrag::End(double x, double y) {
  if (!running_) return;
  running_ = false;
  send_({{"type", "dragCancel"}, {"x", x}, {"y", y}, {"data", NoDragData()}});
}

}  // namespace tmx::engine::chromium
