// The document and node wrappers and the DOM visitor over the fake engine's
// fixed page: reading the tree both ways, attributes into maps and lines,
// changing values and attributes, and the visit callback's refusals; every
// engine reference and string balances.
#include <gtest/gtest.h>

#include "browser/bindings/CefDomRef.h"
#include "browser/bindings/CefDomVisitor.h"
#include "browser/bindings/CefStringList.h"
#include "browser/bindings/CefV8Handler.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/FakeEngine.h"

namespace tmx {
namespace {

// The variable exists for its initializer, which registers the environment during static
// initialization, before the tests run. GoogleTest owns the object afterwards, so nothing here
// deletes it.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

// Looks the create function up by name and gives null when it is not found. The document comes
// with a reference that the receiver must take over, here either UnWrap or the visit callback.
cef_domdocument_t* EngineDocument() {
  auto create = test::FakeFunction<cef_domdocument_t* (*)()>("tmx_fake_dom_document_create");
  return create != nullptr ? create() : nullptr;
}

class CefDomTest : public test::FakeEngineTest {
 protected:
  // Asks the engine for a document on every call, so a test that needs one document throughout
  // keeps the result in a variable.
  Ref<ICefDomDocument> Page() { return TCefDomDocumentRef::UnWrap(EngineDocument()); }
};

TEST_F(CefDomTest, TheTreeReadsBothWays) {
  Ref<ICefDomDocument> page = Page();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetType(), DOM_DOCUMENT_TYPE_HTML);
  EXPECT_EQ(page->GetTitle(), "Atendimento");
  EXPECT_EQ(page->GetDocument()->GetType(), DOM_NODE_TYPE_DOCUMENT);
  EXPECT_EQ(page->GetHead()->GetElementTagName(), "HEAD");

  Ref<ICefDomNode> body = page->GetBody();
  ASSERT_TRUE(body);
  // The first child of the body is the div with id "a", and its next sibling is the focused input.
  Ref<ICefDomNode> div = body->GetFirstChild();
  ASSERT_TRUE(div);
  // Nodes reached by different paths are compared through IsSame, which asks about the node and
  // not about the wrapper.
  EXPECT_TRUE(div->IsSame(page->GetElementById("a")));
  EXPECT_TRUE(div->GetParent()->IsSame(body));
  EXPECT_TRUE(div->GetNextSibling()->IsSame(page->GetFocusedNode()));
  EXPECT_FALSE(div->GetPreviousSibling());
  EXPECT_EQ(div->GetElementInnerText(), "Olá mundo");
  // The div holds the text "Olá " and a span around "mundo". The inner text joins both, so the
  // space in "Olá mundo" belongs to the first text node.
  EXPECT_EQ(div->GetAsMarkup(), "<div id=\"a\" b=\"\">Olá <span>mundo</span></div>");
  Ref<ICefDomNode> text = div->GetFirstChild();
  EXPECT_TRUE(text->IsText());
  EXPECT_EQ(text->GetName(), "#text");
  EXPECT_EQ(text->GetValue(), "Olá ");
  // From the div to its last child, the span, and on to the text inside it, which is a leaf: its
  // child getters give empty references.
  Ref<ICefDomNode> mundo = div->GetLastChild()->GetFirstChild();
  ASSERT_TRUE(mundo);
  EXPECT_FALSE(mundo->HasChildren());
  EXPECT_FALSE(mundo->GetFirstChild());
  EXPECT_FALSE(mundo->GetLastChild());
  EXPECT_EQ(mundo->GetDocument()->GetTitle(), "Atendimento");
  EXPECT_FALSE(page->GetElementById("ninguem"));
  EXPECT_FALSE(page->HasSelection());
  EXPECT_EQ(page->GetSelectionAsText(), "");
}

TEST_F(CefDomTest, AddressesCompleteAgainstTheBase) {
  Ref<ICefDomDocument> page = Page();
  EXPECT_EQ(page->GetBaseUrl(), "https://web.exemplo/app/");
  // The base ends in a slash, so a relative name is appended to it, and an empty one gives the
  // base itself.
  EXPECT_EQ(page->GetCompleteUrl("menu.html"), "https://web.exemplo/app/menu.html");
  EXPECT_EQ(page->GetCompleteUrl(""), "https://web.exemplo/app/");
}

TEST_F(CefDomTest, AttributesIntoAMapAndIntoLines) {
  // The document's wrapper is a temporary that is gone after this statement; the node must stay
  // readable on its own reference.
  Ref<ICefDomNode> div = Page()->GetElementById("a");
  ASSERT_TRUE(div);
  EXPECT_TRUE(div->HasElementAttributes());
  EXPECT_TRUE(div->HasElementAttribute("b"));
  EXPECT_EQ(div->GetElementAttribute("id"), "a");

  Ref<ICefStringMap> map = MakeRef<TCefStringMapOwn>();
  div->GetElementAttributes(map);
  EXPECT_EQ(map->GetSize(), 2u);
  EXPECT_EQ(map->Find("id"), "a");

  TStringList lines;
  lines.SetNameValueSeparator('=');
  // A line present beforehand shows that the attributes are appended and not put in place of the
  // content: one line plus two attributes gives a count of 3.
  lines.Add("primeira");
  div->GetElementAttributes(&lines);
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[1], "id=a");
  // The attribute b has an empty value, so its line is the bare name without a separator.
  EXPECT_EQ(lines[2], "b");
}

TEST_F(CefDomTest, ValuesAndAttributesChange) {
  Ref<ICefDomDocument> page = Page();
  Ref<ICefDomNode> input = page->GetFocusedNode();
  ASSERT_TRUE(input);
  EXPECT_TRUE(input->IsFormControlElement());
  EXPECT_TRUE(input->IsEditable());
  EXPECT_EQ(input->GetFormControlElementType(), "text");
  EXPECT_EQ(input->GetValue(), "Ana");
  EXPECT_TRUE(input->SetValue("Bia"));
  // The node is fetched anew by its id, which shows that the value changed in the engine's page
  // and not just in the wrapper used to set it.
  EXPECT_EQ(page->GetElementById("nome")->GetValue(), "Bia");
  EXPECT_TRUE(input->SetElementAttribute("placeholder", "Nome"));
  EXPECT_EQ(input->GetElementAttribute("placeholder"), "Nome");
  EXPECT_FALSE(page->GetBody()->SetValue("x")) << "an element that is no control has no value";
  EXPECT_EQ(input->GetElementBounds().width, 0);
}

TEST_F(CefDomTest, TheVisitCallbackHandsTheDocumentToItsVisitorOnly) {
  std::string title;
  // The lambda writes to title by reference, so title is declared first and outlives the visitor.
  Ref<ICefDomVisitor> visitor = MakeRef<TCefFastDomVisitor>(
      [&](const Ref<ICefDomDocument>& aDocument) { title = aDocument->GetTitle(); });
  auto* record = static_cast<cef_domvisitor_t*>(CefGetData(visitor));
  // The callback takes over the document's reference, so the test does not release it.
  record->visit(record, EngineDocument());
  EXPECT_EQ(title, "Atendimento");

  // A structure whose owner is not a DOM visitor calls nothing, and the document still goes back.
  title.clear();
  // An accessor is a live counted object of another type, so the refusal has to rest on the
  // owner's type and not on a missing owner.
  Ref<TCefV8AccessorOwn> notAVisitor = MakeRef<TCefV8AccessorOwn>();
  // The callback is called directly because an accessor's structure has no visit member to go
  // through.
  cef_dom_visitor_visite(static_cast<cef_domvisitor_t*>(notAVisitor->Data()), EngineDocument());
  EXPECT_EQ(title, "");
  record->base.release(&record->base);
}

}  // namespace
}  // namespace tmx
