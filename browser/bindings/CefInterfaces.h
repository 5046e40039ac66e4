// The program's interfaces of the engine's objects.
//
// Every engine object reaches the program as an interface derived from
// ICefBaseRefCounted; Ref<ICefX> is a counted reference to it. Texts are
// UTF-8 std::string; they become UTF-16 only at the engine's C boundary.
// Interfaces declared without operations of their own are the kinds
// that the wrappers here pass through unchanged; their operations come with
// the units that use them.
//
// Header only: the engine host's helpers include it without linking the
// bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/classes/RefCounted.h"
#include "platform/classes/Types.h"
#include "platform/engine/capi/EngineTypes.h"

namespace tmx {

// The string containers stay forward declared because the interfaces below take them only by
// pointer. Code that creates or fills such a list has to include their definition itself.
class TStrings;
class TStringList;

using TCefThreadId = cef_thread_id_t;
using TCefValueType = cef_value_type_t;
using TCefProcessId = cef_process_id_t;
using TCefWindowHandle = cef_window_handle_t;
using TCefPaintElementType = cef_paint_element_type_t;
using TCefMouseButtonType = cef_mouse_button_type_t;
using TCefState = cef_state_t;
using TCefWindowInfo = cef_window_info_t;
using TCefBrowserSettings = cef_browser_settings_t;
using TCefPoint = cef_point_t;
using TCefSize = cef_size_t;
using TCefRange = cef_range_t;
using TCefRect = cef_rect_t;
using TCefKeyEvent = cef_key_event_t;
using TCefMouseEvent = cef_mouse_event_t;
using TCefTouchEvent = cef_touch_event_t;
using TCefPdfPrintSettings = cef_pdf_print_settings_t;
using TCefCompositionUnderline = cef_composition_underline_t;
using TCefTransitionType = cef_transition_type_t;
using TCefDomDocumentType = cef_dom_document_type_t;
using TCefDomNodeType = cef_dom_node_type_t;
using TCefFrameIdentifierArray = std::vector<std::int64_t>;

// The root is inherited virtually here and by the interfaces below, so a class that implements
// several of them still has one root object and one IInterface part. The price is that a
// static_cast from the root down to a derived interface does not compile; a dynamic_cast, as in
// CefOwnerAs, is needed.
class ICefBaseRefCounted : public virtual IInterface {
 public:
  // A derived interface that declares no IID of its own inherits this one by name lookup:
  // ICefStringVisitor::IID, for example, is the GUID of ICefBaseRefCounted. Give an interface its
  // own IID before code tests objects for it.
  static constexpr TGUID IID = MakeGuid("1F9A7B44-DCDC-4477-9180-3ADD44BDEB7B");
  // The engine structure, with one engine reference added for the receiver.
  virtual void* Wrap() = 0;
  // Takes the engine structure as a bare pointer. Overload resolution prefers the conversion to
  // void* over building a Ref, so a literal nullptr and also a raw interface pointer end up here;
  // pass a Ref to compare two interface objects.
  virtual bool SameAs(void* aData) = 0;
  virtual bool SameAs(const Ref<ICefBaseRefCounted>& aBaseRefCounted) = 0;
  // This answer and the next are snapshots. When other threads hold references, the count can
  // change before the caller acts on the result.
  virtual bool HasOneRef() = 0;
  virtual bool HasAtLeastOneRef() = 0;
  // The program's side is done with the object: it lets go of what it holds
  // into the program. Every counted reference stays with its holder (the
  // engine's among them), so an object still in use lives on and is freed
  // by the last release.
  virtual void DestroyOtherRefs() = 0;
};

// Kinds passed through by the wrappers of this unit; their own operations are
// declared with their units. The GUID is kept where code tests it.
#define TMX_CEF_PASS_THROUGH_INTERFACE(name) \
  class name : public virtual ICefBaseRefCounted {};
#define TMX_CEF_PASS_THROUGH_INTERFACE_IID(name, guid) \
  class name : public virtual ICefBaseRefCounted {     \
   public:                                             \
    static constexpr TGUID IID = MakeGuid(guid);       \
  };

// These two are complete types, so code can derive from them, yet they stay abstract through the
// pure methods of the root. Giving one of them operations means replacing its line here, since a
// second definition of the class would not compile.
TMX_CEF_PASS_THROUGH_INTERFACE(ICefUrlrequestClient)
TMX_CEF_PASS_THROUGH_INTERFACE(ICefSchemeHandlerFactory)

#undef TMX_CEF_PASS_THROUGH_INTERFACE_IID
#undef TMX_CEF_PASS_THROUGH_INTERFACE

// ---- JavaScript of a renderer: values, contexts, exceptions, stack traces and
// the program objects that stand behind script.

class ICefBrowser;
// Declaring the names first lets the interfaces refer to one another in circles, such as a context
// that answers a frame and a frame that answers a context. Calling through such a Ref needs the
// full definition further down.
class ICefFrame;
class ICefTaskRunner;
class ICefv8Value;
class ICefv8Handler;
class ICefv8ArrayBufferReleaseCallback;

using TCefv8ValueArray = std::vector<Ref<ICefv8Value>>;

// Describes a script error as data. It reaches the program through the aException output of
// ICefv8Context::Eval or through ICefv8Value::GetException, not as a C++ exception, so a caller
// that does not ask will not notice the error.
class ICefV8Exception : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("7E422CF0-05AC-4A60-A029-F45105DCE6A4");
  virtual std::string GetMessage() = 0;
  virtual std::string GetSourceLine() = 0;
  virtual std::string GetScriptResourceName() = 0;
  virtual int GetLineNumber() = 0;
  virtual int GetStartPosition() = 0;
  virtual int GetEndPosition() = 0;
  virtual int GetStartColumn() = 0;
  virtual int GetEndColumn() = 0;
};

// One call level of a captured stack, obtained from ICefV8StackTrace::GetFrame.
class ICefV8StackFrame : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("BA1FFBF4-E9F2-4842-A827-DC220F324286");
  virtual bool IsValid() = 0;
  virtual std::string GetScriptName() = 0;
  virtual std::string GetScriptNameOrSourceUrl() = 0;
  virtual std::string GetFunctionName() = 0;
  virtual int GetLineNumber() = 0;
  virtual int GetColumn() = 0;
  virtual bool IsEval() = 0;
  virtual bool IsConstructor() = 0;
};

class ICefV8StackTrace : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("32111C84-B7F7-4E3A-92B9-7CA1D0ADB613");
  virtual bool IsValid() = 0;
  virtual int GetFrameCount() = 0;
  // Indexes run from 0 to GetFrameCount() - 1, with the innermost call first: for a count of 3 the
  // valid indexes are 0, 1 and 2, and 2 is the outermost captured call.
  virtual Ref<ICefV8StackFrame> GetFrame(int aIndex) = 0;
};

// A JavaScript execution environment of one frame. Contexts and their values belong to the
// renderer thread that runs the script; use them there and post a task to GetTaskRunner to get
// back to that thread from another one.
class ICefv8Context : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("2295A11A-8773-41F2-AD42-308C215062D9");
  virtual Ref<ICefTaskRunner> GetTaskRunner() = 0;
  virtual bool IsValid() = 0;
  virtual Ref<ICefBrowser> GetBrowser() = 0;
  virtual Ref<ICefFrame> GetFrame() = 0;
  virtual Ref<ICefv8Value> GetGlobal() = 0;
  // Makes this the current context, which creating and changing script objects outside an engine
  // callback depends on. Pair a successful Enter with one Exit on the same thread and on early
  // returns too, or later script work runs in the wrong context.
  virtual bool Enter() = 0;
  virtual bool Exit() = 0;
  // Asks the engine whether two references mean one context. Comparing the program objects does
  // not settle it, because separate wrappers can stand for the same engine object; the other
  // IsSame methods below serve the same purpose.
  virtual bool IsSame(const Ref<ICefv8Context>& aThat) = 0;
  // Both outputs are assigned whatever the answer: nil when the engine left them empty.
  virtual bool Eval(const std::string& aCode, const std::string& aScriptUrl, int aStartLine,
                    Ref<ICefv8Value>& aRetval, Ref<ICefV8Exception>& aException) = 0;
};

// Tells the program that script no longer needs the memory behind an array buffer. The block has
// to stay allocated until ReleaseBuffer receives its address; freeing it earlier would leave
// script with a dangling pointer.
class ICefv8ArrayBufferReleaseCallback : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("4EAAB422-D046-43DF-B1F0-5503116A5816");
  virtual void ReleaseBuffer(void* aBuffer) = 0;
};

// A script value of varying type: test the type first, then call the matching getter. Operations
// on objects, arrays and functions share this interface, so a call that does not fit the actual
// type is refused at run time and not by the compiler.
class ICefv8Value : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("52319B8D-75A8-422C-BD4B-16FA08CC7F42");
  virtual bool IsValid() = 0;
  virtual bool IsUndefined() = 0;
  virtual bool IsNull() = 0;
  virtual bool IsBool() = 0;
  virtual bool IsInt() = 0;
  virtual bool IsUInt() = 0;
  virtual bool IsDouble() = 0;
  virtual bool IsDate() = 0;
  virtual bool IsString() = 0;
  // Arrays, array buffers and functions are objects in JavaScript as well. Code that branches on
  // the type should test for those special kinds before it falls back to this general one.
  virtual bool IsObject() = 0;
  virtual bool IsArray() = 0;
  virtual bool IsArrayBuffer() = 0;
  virtual bool IsFunction() = 0;
  virtual bool IsSame(const Ref<ICefv8Value>& aThat) = 0;
  virtual bool GetBoolValue() = 0;
  virtual int GetIntValue() = 0;
  // Covers the upper half of the unsigned range that GetIntValue cannot express: 3000000000 fits
  // here, but lies above the largest int, 2147483647.
  virtual std::uint32_t GetUIntValue() = 0;
  virtual double GetDoubleValue() = 0;
  virtual TDateTime GetDateValue() = 0;
  virtual std::string GetStringValue() = 0;
  virtual bool IsUserCreated() = 0;
  // Script errors are recorded on the value object that the operation was called on. Ask the same
  // reference right after the call, and use ClearException before going on, so that an old error
  // is not taken for a new one.
  virtual bool HasException() = 0;
  virtual Ref<ICefV8Exception> GetException() = 0;
  virtual bool ClearException() = 0;
  virtual bool WillRethrowExceptions() = 0;
  // Chooses whether an error raised through this value is also passed on to the calling script, in
  // addition to being recorded for GetException.
  virtual bool SetRethrowExceptions(bool aRethrow) = 0;
  // The ByKey and ByIndex methods reach the same set of properties. In JavaScript index 3 and key
  // "3" name one property, so a value stored one way can be read the other way.
  virtual bool HasValueByKey(const std::string& aKey) = 0;
  virtual bool HasValueByIndex(int aIndex) = 0;
  virtual bool DeleteValueByKey(const std::string& aKey) = 0;
  virtual bool DeleteValueByIndex(int aIndex) = 0;
  // The answer alone does not separate a missing property from one that holds undefined;
  // HasValueByKey does.
  virtual Ref<ICefv8Value> GetValueByKey(const std::string& aKey) = 0;
  virtual Ref<ICefv8Value> GetValueByIndex(int aIndex) = 0;
  // aAttribute combines the engine's property attribute bits, such as read-only, hidden from
  // enumeration or protected from deletion; 0 sets none of them. The variant by index has no such
  // parameter.
  virtual bool SetValueByKey(const std::string& aKey, const Ref<ICefv8Value>& aValue,
                             std::uint32_t aAttribute) = 0;
  virtual bool SetValueByIndex(int aIndex, const Ref<ICefv8Value>& aValue) = 0;
  // Registers the key without a value. Reads and writes of it go to the ICefV8Accessor that was
  // given when the object was created, so the call has no use on an object made without one.
  virtual bool SetValueByAccessor(const std::string& aKey, std::uint32_t aSettings, std::uint32_t aAttribute) = 0;
  // Appends the object's keys to aKeys and answers aKeys' line count; 0 (aKeys untouched) when the
  // engine refuses.
  virtual int GetKeys(TStrings* aKeys) = 0;
  // Attaches program data to an object that the program created (see IsUserCreated). Script does
  // not see it as a property; GetUserData brings it back, for example inside a handler that
  // receives the object as aObject.
  virtual bool SetUserData(const Ref<ICefv8Value>& aData) = 0;
  virtual Ref<ICefv8Value> GetUserData() = 0;
  virtual int GetExternallyAllocatedMemory() = 0;
  // Takes a signed difference and answers the new total: with 4096 bytes registered, -1024 leaves
  // 3072. The engine uses the figure to judge when garbage collection pays off, so memory that is
  // added and later freed should be reported with opposite signs.
  virtual int AdjustExternallyAllocatedMemory(int aChangeInBytes) = 0;
  // This is JavaScript's length, which includes gaps: an array where only index 9 was set has
  // length 10, and reading index 0 gives undefined.
  virtual int GetArrayLength() = 0;
  virtual Ref<ICefv8ArrayBufferReleaseCallback> GetArrayBufferReleaseCallback() = 0;
  // Detaches the memory from the buffer, after which script sees a length of 0. Check the answer
  // before reusing the block, because on false script may still reach it.
  virtual bool NeuterArrayBuffer() = 0;
  virtual std::string GetFunctionName() = 0;
  // Gives the program object behind a native function. Functions written in script have no such
  // object, so be ready for nil.
  virtual Ref<ICefv8Handler> GetFunctionHandler() = 0;
  // Nil when the call failed: HasException and GetException tell why.
  virtual Ref<ICefv8Value> ExecuteFunction(const Ref<ICefv8Value>& aObj, const TCefv8ValueArray& aArguments) = 0;
  // Works like ExecuteFunction, but runs in aContext and not in the context that is current. Use
  // it when a stored function is called later, outside the script call that supplied it. aObj
  // becomes "this" inside the function.
  virtual Ref<ICefv8Value> ExecuteFunctionWithContext(const Ref<ICefv8Context>& aContext,
                                                      const Ref<ICefv8Value>& aObj,
                                                      const TCefv8ValueArray& aArguments) = 0;
};

// Runs a native function of script: true when handled; a non-empty aException makes the engine throw it.
class ICefv8Handler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("F94CDC60-FDCB-422D-96D5-D2A775BD5D73");
  // aName is the name of the called function, so one handler object can serve several functions
  // and branch on it. aObject is the "this" of the call. Results travel through the two reference
  // parameters, since the return value only says whether the call was handled.
  virtual bool Execute(const std::string& aName, const Ref<ICefv8Value>& aObject,
                       const TCefv8ValueArray& aArguments, Ref<ICefv8Value>& aRetval, std::string& aException) = 0;
};

// Supplies and receives the value of a native property (true: handled).
class ICefV8Accessor : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("DCA6D4A2-726A-4E24-AA64-5E8C731D868A");
  // Called when script reads a property that was registered with SetValueByAccessor. The value
  // goes into aRetval; a non-empty aException turns the read into a script error.
  virtual bool Get(const std::string& aName, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
                   std::string& aException) = 0;
  // There is no output value, so a rejected assignment can be explained to the script only through
  // aException.
  virtual bool Set_(const std::string& aName, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue,
                    std::string& aException) = 0;
};

// Answers every named and indexed property access of an object (true: handled).
class ICefV8Interceptor : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("B3B8FD7C-A916-4B25-93A2-2892AC324F21");
  // Receives accesses by text key: obj.size arrives here with "size", while obj[2] goes to
  // GetByIndex with 2. Answering false lets the engine carry on with its normal property lookup,
  // so answer true only when aRetval or aException was set.
  virtual bool GetByName(const std::string& aName, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
                         std::string& aException) = 0;
  // The first parameter is an int here, which is why the index variants need function types of
  // their own, while the name variants can share the accessor's.
  virtual bool GetByIndex(int aIndex, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval,
                          std::string& aException) = 0;
  virtual bool SetByName(const std::string& aName, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue,
                         std::string& aException) = 0;
  virtual bool SetByIndex(int aIndex, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue,
                          std::string& aException) = 0;
};

using TCefV8AccessorGetterProc = std::function<bool(const std::string& aName, const Ref<ICefv8Value>& aObject,
                                                    Ref<ICefv8Value>& aRetval, std::string& aException)>;
using TCefV8AccessorSetterProc = std::function<bool(const std::string& aName, const Ref<ICefv8Value>& aObject,
                                                    const Ref<ICefv8Value>& aValue, std::string& aException)>;
using TCefV8InterceptorGetterByNameProc = TCefV8AccessorGetterProc;
using TCefV8InterceptorSetterByNameProc = TCefV8AccessorSetterProc;
using TCefV8InterceptorGetterByIndexProc = std::function<bool(
    int aIndex, const Ref<ICefv8Value>& aObject, Ref<ICefv8Value>& aRetval, std::string& aException)>;
using TCefV8InterceptorSetterByIndexProc = std::function<bool(
    int aIndex, const Ref<ICefv8Value>& aObject, const Ref<ICefv8Value>& aValue, std::string& aException)>;

// Repeating a class declaration is legal C++ and has no effect after the first one.
class ICefBrowser;

// Observes a browser's DevTools protocol traffic; the message, result and
// params bytes are the engine's UTF-8 JSON, valid only during the call.
class ICefDevToolsMessageObserver : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("76E5BB2B-7F69-4BC9-94C7-B55C61CE630F");
  // Sees a protocol message before it is sorted into results and events. Setting aHandled to true
  // ends its delivery, so the two more specific methods are not called for it. Read exactly
  // aMessageSize bytes; do not count on a terminating zero.
  virtual void OnDevToolsMessage(const Ref<ICefBrowser>& aBrowser, const void* aMessage,
                                 std::size_t aMessageSize, bool& aHandled) = 0;
  // aMessageId is the number that the command was sent under, which is how an answer is matched to
  // its ExecuteDevToolsMethod call. With aSuccess false the bytes describe the error and not a
  // result.
  virtual void OnDevToolsMethodResult(const Ref<ICefBrowser>& aBrowser, int aMessageId, bool aSuccess,
                                      const void* aResult, std::size_t aResultSize) = 0;
  // An event may carry no parameters, so look at aParamsSize before reading aParams.
  virtual void OnDevToolsEvent(const Ref<ICefBrowser>& aBrowser, const std::string& aMethod,
                               const void* aParams, std::size_t aParamsSize) = 0;
  virtual void OnDevToolsAgentAttached(const Ref<ICefBrowser>& aBrowser) = 0;
  // Answers that were still pending at this point will not come, and event subscriptions are gone.
  // Code waiting for a message id has to give up here, and domains must be enabled again after the
  // next attach.
  virtual void OnDevToolsAgentDetached(const Ref<ICefBrowser>& aBrowser) = 0;
};

// A read-only block of memory the engine shares (a large process message's payload).
class ICefSharedMemoryRegion : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("2828D0E1-44D0-4C6F-8C63-5CA6036DDA82");
  virtual bool IsValid() = 0;
  virtual std::size_t Size() = 0;
  // The address belongs to the region: hold the Ref for as long as the bytes are read, and stay
  // within Size() bytes.
  virtual const void* Memory() = 0;
};

class ICefCompletionCallback;
class ICefCookieManager;
class ICefExtension;
class ICefExtensionHandler;
class ICefMediaRouter;
class ICefDictionaryValue;
class ICefRequestContextHandler;
class ICefResolveCallback;
class ICefValue;

// The engine's unit of browsing storage and network settings: cache, cookies, preferences, scheme
// handlers, extensions and the media router.
class ICefRequestContext : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("5830847A-2971-4BD5-ABE6-21451F8923F7");
  // True for the same context object. IsSharingWith is the wider question: two separate contexts
  // can still share one storage, and then a cookie set through one is visible in the other.
  virtual bool IsSame(const Ref<ICefRequestContext>& aOther) = 0;
  virtual bool IsSharingWith(const Ref<ICefRequestContext>& aOther) = 0;
  virtual bool IsGlobal() = 0;
  virtual Ref<ICefRequestContextHandler> GetHandler() = 0;
  // An empty path means that the context keeps its data in memory, so cookies and cache are lost
  // when it ends.
  virtual std::string GetCachePath() = 0;
  virtual Ref<ICefCookieManager> GetCookieManager(const Ref<ICefCompletionCallback>& aCallback) = 0;
  // Follows the naming rule of this unit: the plain method takes a callback interface, the Proc
  // variant a std::function. With separate names a nullptr argument stays unambiguous, since
  // std::function accepts nullptr as well.
  virtual Ref<ICefCookieManager> GetCookieManagerProc(const std::function<void()>& aCallback) = 0;
  // The factory answers requests for the scheme within this context only. Registering again for
  // the same scheme and domain replaces the earlier factory.
  virtual bool RegisterSchemeHandlerFactory(const std::string& aSchemeName, const std::string& aDomainName,
                                            const Ref<ICefSchemeHandlerFactory>& aFactory) = 0;
  virtual bool ClearSchemeHandlerFactories() = 0;
  virtual bool HasPreference(const std::string& aName) = 0;
  virtual Ref<ICefValue> GetPreference(const std::string& aName) = 0;
  virtual Ref<ICefDictionaryValue> GetAllPreferences(bool aIncludeDefaults) = 0;
  virtual bool CanSetPreference(const std::string& aName) = 0;
  // aError receives the engine's explanation of a refusal. CanSetPreference tells beforehand
  // whether the name can be changed, as policy or the command line may have fixed it.
  virtual bool SetPreference(const std::string& aName, const Ref<ICefValue>& aValue, std::string& aError) = 0;
  // This call and the next two return before the work is done; aCallback reports the end.
  // Connections that are already open keep what was granted to them, so follow up with
  // CloseAllConnections when the change must take effect at once.
  virtual void ClearCertificateExceptions(const Ref<ICefCompletionCallback>& aCallback) = 0;
  virtual void ClearHttpAuthCredentials(const Ref<ICefCompletionCallback>& aCallback) = 0;
  virtual void CloseAllConnections(const Ref<ICefCompletionCallback>& aCallback) = 0;
  virtual void ResolveHost(const std::string& aOrigin, const Ref<ICefResolveCallback>& aCallback) = 0;
  // There is no return value because loading goes on after the call; success or failure is
  // reported to aHandler.
  virtual void LoadExtension(const std::string& aRootDirectory, const Ref<ICefDictionaryValue>& aManifest,
                             const Ref<ICefExtensionHandler>& aHandler) = 0;
  // True only if this very context loaded the extension. HasExtension is also true when the
  // extension came from another context that shares the same storage.
  virtual bool DidLoadExtension(const std::string& aExtensionId) = 0;
  virtual bool HasExtension(const std::string& aExtensionId) = 0;
  virtual bool GetExtensions(TStringList* aExtensionIds) = 0;
  virtual Ref<ICefExtension> GetExtension(const std::string& aExtensionId) = 0;
  virtual Ref<ICefMediaRouter> GetMediaRouter(const Ref<ICefCompletionCallback>& aCallback) = 0;
};

// Declared with the handler family (browser/bindings/CefHandlerInterfaces.h).
class ICefRequest;
class ICefClient;
class ICefDragData;
class ICefDownloadImageCallback;
class ICefUrlRequest;
class ICefSSLStatus;

class ICefStringMap;
class ICefDomNode;

// A renderer's document; it and its nodes are valid only during the visit
// that delivered them.
class ICefDomDocument : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("08E74052-45AF-4F69-A578-98A5C3959426");
  virtual TCefDomDocumentType GetType() = 0;
  virtual Ref<ICefDomNode> GetDocument() = 0;
  virtual Ref<ICefDomNode> GetBody() = 0;
  virtual Ref<ICefDomNode> GetHead() = 0;
  virtual std::string GetTitle() = 0;
  virtual Ref<ICefDomNode> GetElementById(const std::string& aId) = 0;
  virtual Ref<ICefDomNode> GetFocusedNode() = 0;
  virtual bool HasSelection() = 0;
  // The two offsets have a meaning only while HasSelection answers true; a 0 by itself does not
  // prove that there is a selection at the start.
  virtual int GetSelectionStartOffset() = 0;
  virtual int GetSelectionEndOffset() = 0;
  virtual std::string GetSelectionAsMarkup() = 0;
  virtual std::string GetSelectionAsText() = 0;
  virtual std::string GetBaseUrl() = 0;
  // Resolves a relative address against the document's base: "b.html" in a document whose base
  // ends in /docs/a.html gives an address ending in /docs/b.html.
  virtual std::string GetCompleteUrl(const std::string& aPartialURL) = 0;
};

// A node of the tree. To walk the children take GetFirstChild, then GetNextSibling until it
// answers nil. Calls named after elements or form controls suit just those kinds, so test
// IsElement or IsFormControlElement first.
class ICefDomNode : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("96C03C9E-9C98-491A-8DAD-1947332232D6");
  virtual TCefDomNodeType GetType() = 0;
  virtual bool IsText() = 0;
  virtual bool IsElement() = 0;
  virtual bool IsEditable() = 0;
  virtual bool IsFormControlElement() = 0;
  virtual std::string GetFormControlElementType() = 0;
  virtual bool IsSame(const Ref<ICefDomNode>& aThat) = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetValue() = 0;
  virtual bool SetValue(const std::string& aValue) = 0;
  virtual std::string GetAsMarkup() = 0;
  virtual Ref<ICefDomDocument> GetDocument() = 0;
  virtual Ref<ICefDomNode> GetParent() = 0;
  virtual Ref<ICefDomNode> GetPreviousSibling() = 0;
  virtual Ref<ICefDomNode> GetNextSibling() = 0;
  virtual bool HasChildren() = 0;
  virtual Ref<ICefDomNode> GetFirstChild() = 0;
  virtual Ref<ICefDomNode> GetLastChild() = 0;
  virtual std::string GetElementTagName() = 0;
  virtual bool HasElementAttributes() = 0;
  virtual bool HasElementAttribute(const std::string& aAttrName) = 0;
  // An absent attribute and one with an empty value both read as an empty string;
  // HasElementAttribute tells them apart.
  virtual std::string GetElementAttribute(const std::string& aAttrName) = 0;
  virtual void GetElementAttributes(const Ref<ICefStringMap>& aAttrMap) = 0;
  // A literal nullptr selects this overload, because converting it to a plain pointer outranks
  // building a Ref.
  virtual void GetElementAttributes(TStrings* aAttrList) = 0;
  virtual bool SetElementAttribute(const std::string& aAttrName, const std::string& aValue) = 0;
  virtual std::string GetElementInnerText() = 0;
  virtual TCefRect GetElementBounds() = 0;
};

// Visits a frame's document.
class ICefDomVisitor : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("30398428-3196-4531-B968-2DDBED36F6B0");
  // Copy out the texts needed before returning, because a stored Ref keeps the wrapper but not the
  // document alive. The name begins with a small letter, unlike Visit in the other visitors, and
  // an override must match it.
  virtual void visit(const Ref<ICefDomDocument>& aDocument) = 0;
};
using TCefDomVisitorProc = std::function<void(const Ref<ICefDomDocument>& aDocument)>;

// Receives the paths chosen in a file dialog (an empty list when cancelled).
class ICefRunFileDialogCallback : public virtual ICefBaseRefCounted {
 public:
  virtual void OnFileDialogDismissed(TStrings* aFilePaths) = 0;
};
using TCefRunFileDialogCallbackProc = std::function<void(TStrings* aFilePaths)>;

// Receives the end of printing to PDF.
class ICefPdfPrintCallback : public virtual ICefBaseRefCounted {
 public:
  // The file can be relied on only after this call with aOk true. aPath repeats the requested
  // target, so one object can serve several print jobs.
  virtual void OnPdfPrintFinished(const std::string& aPath, bool aOk) = 0;
};
using TOnPdfPrintFinishedProc = std::function<void(const std::string& aPath, bool aOk)>;

// One entry of a browser's navigation history.
class ICefNavigationEntry : public virtual ICefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual std::string GetUrl() = 0;
  virtual std::string GetDisplayUrl() = 0;
  // The address before redirects, whereas GetUrl is the one finally reached; GetDisplayUrl is
  // meant for showing to the user and not for loading.
  virtual std::string GetOriginalUrl() = 0;
  virtual std::string GetTitle() = 0;
  virtual TCefTransitionType GetTransitionType() = 0;
  virtual bool HasPostData() = 0;
  virtual TDateTime GetCompletionTime() = 0;
  virtual int GetHttpStatusCode() = 0;
  virtual Ref<ICefSSLStatus> GetSSLStatus() = 0;
};

// Called once per history entry; answering false ends the visit.
class ICefNavigationEntryVisitor : public virtual ICefBaseRefCounted {
 public:
  // aIndex counts from 0: a history of aTotal 4 gives the indexes 0 to 3, and aCurrent is true for
  // the entry being shown. When only the current entry was asked for, aIndex and aTotal still
  // describe its place in the whole history.
  virtual bool Visit(const Ref<ICefNavigationEntry>& aEntry, bool aCurrent, int aIndex, int aTotal) = 0;
};
using TCefNavigationEntryVisitorProc =
    std::function<bool(const Ref<ICefNavigationEntry>& aEntry, bool aCurrent, int aIndex, int aTotal)>;

// Receives a text the engine produces (a frame's source or text).
class ICefStringVisitor : public virtual ICefBaseRefCounted {
 public:
  // The text is produced in another process, so this call comes after GetSource or GetText has
  // returned.
  virtual void Visit(const std::string& aStr) = 0;
};

class ICefBrowser;
class ICefBinaryValue;
class ICefDictionaryValue;
class ICefListValue;

// A registration the engine returns when an observer is added; dropping the
// last reference ends the registration.
class ICefRegistration : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("9226018F-7A56-4F2E-AF01-43268E33EE6B");
};

class ICefProcessMessage;

class ICefFrame : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("8FD3D3A6-EA3A-4A72-8501-0276BD5C3D1D");
  // A Ref keeps the wrapper alive, not the frame itself: the page can remove the frame at any
  // moment. Check this before using a frame that was stored earlier.
  virtual bool IsValid() = 0;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual void Cut() = 0;
  virtual void Copy() = 0;
  virtual void Paste() = 0;
  virtual void Del() = 0;
  virtual void SelectAll() = 0;
  virtual void ViewSource() = 0;
  virtual void GetSource(const Ref<ICefStringVisitor>& aVisitor) = 0;
  virtual void GetSourceProc(const std::function<void(const std::string&)>& aProc) = 0;
  virtual void GetText(const Ref<ICefStringVisitor>& aVisitor) = 0;
  virtual void GetTextProc(const std::function<void(const std::string&)>& aProc) = 0;
  virtual void LoadRequest(const Ref<ICefRequest>& aRequest) = 0;
  virtual void LoadUrl(const std::string& aUrl) = 0;
  // Fire and forget: neither the script's result nor its errors come back to the caller.
  // aScriptUrl and aStartLine just label the code in error reports. ICefv8Context::Eval delivers a
  // value or an exception, but works only in the renderer.
  virtual void ExecuteJavaScript(const std::string& aCode, const std::string& aScriptUrl, int aStartLine) = 0;
  virtual bool IsMain() = 0;
  virtual bool IsFocused() = 0;
  virtual std::string GetName() = 0;
  virtual std::int64_t GetIdentifier() = 0;
  // Nil for the main frame, which makes it the end condition when climbing the frame tree.
  virtual Ref<ICefFrame> GetParent() = 0;
  virtual std::string GetUrl() = 0;
  virtual Ref<ICefBrowser> GetBrowser() = 0;
  // Script contexts live in the render process, so this and VisitDom are of use only in code that
  // runs there.
  virtual Ref<ICefv8Context> GetV8Context() = 0;
  virtual void VisitDom(const Ref<ICefDomVisitor>& aVisitor) = 0;
  virtual void VisitDomProc(const TCefDomVisitorProc& aProc) = 0;
  virtual Ref<ICefUrlRequest> CreateUrlRequest(const Ref<ICefRequest>& aRequest,
                                               const Ref<ICefUrlrequestClient>& aClient) = 0;
  // Build a new message for a further send: the engine takes over the contents, after which
  // aMessage is no longer valid.
  virtual void SendProcessMessage(TCefProcessId aTargetProcess, const Ref<ICefProcessMessage>& aMessage) = 0;
};

class ICefBrowserHost;

// The browser as seen from either process. The host with its window and input functions exists in
// the browser process alone, so GetHost has nothing to give in a renderer.
class ICefBrowser : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("BA003C2E-CF15-458F-9D4A-FE3CEFCF3EEF");
  virtual bool IsValid() = 0;
  virtual Ref<ICefBrowserHost> GetHost() = 0;
  virtual bool CanGoBack() = 0;
  virtual void GoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void StopLoad() = 0;
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(const Ref<ICefBrowser>& aThat) = 0;
  virtual bool IsPopup() = 0;
  virtual bool HasDocument() = 0;
  virtual Ref<ICefFrame> GetMainFrame() = 0;
  virtual Ref<ICefFrame> GetFocusedFrame() = 0;
  // Looks a frame up by the number from ICefFrame::GetIdentifier. It is the more exact key, since
  // names come from the page and may be empty or repeated. Be ready for nil when the frame has
  // gone.
  virtual Ref<ICefFrame> GetFrameByident(std::int64_t aIdentifier) = 0;
  virtual Ref<ICefFrame> GetFrame(const std::string& aName) = 0;
  virtual std::size_t GetFrameCount() = 0;
  // Frames can appear or vanish after an earlier GetFrameCount. Loop over what this call delivered
  // and not over a count taken before it.
  virtual bool GetFrameIdentifiers(std::size_t& aFrameCount,
                                   TCefFrameIdentifierArray& aFrameIdentifierArray) = 0;
  virtual bool GetFrameNames(TStrings* aFrameNames) = 0;
};

class ICefBrowserHost : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("53AE02FF-EF5D-48C3-A43E-069DA9535424");
  virtual Ref<ICefBrowser> GetBrowser() = 0;
  // With aForceClose false the page's unload handlers run and the user may cancel, so the browser
  // can still be open afterwards; true closes without asking.
  virtual void CloseBrowser(bool aForceClose) = 0;
  // Meant for the close handler of the top-level window: false says that closing is still under
  // way and the window has to stay for now, true that it may go.
  virtual bool TryCloseBrowser() = 0;
  virtual void SetFocus(bool aFocus) = 0;
  virtual TCefWindowHandle GetWindowHandle() = 0;
  virtual TCefWindowHandle GetOpenerWindowHandle() = 0;
  virtual bool HasView() = 0;
  virtual Ref<ICefRequestContext> GetRequestContext() = 0;
  // The level is logarithmic: 0 is 100 percent and a step multiplies by 1.2, so 1 gives 120
  // percent, 2 gives 144 percent and -1 about 83 percent.
  virtual double GetZoomLevel() = 0;
  virtual void SetZoomLevel(double aZoomLevel) = 0;
  // Returns while the dialog is open; the choice arrives later through aCallback. State that the
  // callback uses must therefore outlive the calling method.
  virtual void RunFileDialog(std::uint32_t aMode, const std::string& aTitle,
                             const std::string& aDefaultFilePath, TStrings* aAcceptFilters,
                             const Ref<ICefRunFileDialogCallback>& aCallback) = 0;
  virtual void RunFileDialogProc(std::uint32_t aMode, const std::string& aTitle,
                                 const std::string& aDefaultFilePath, TStrings* aAcceptFilters,
                                 const TCefRunFileDialogCallbackProc& aCallback) = 0;
  virtual void StartDownload(const std::string& aUrl) = 0;
  virtual void DownloadImage(const std::string& aImageUrl, bool aIsFavicon, std::uint32_t aMaxImageSize,
                             bool aBypassCache, const Ref<ICefDownloadImageCallback>& aCallback) = 0;
  virtual void Print() = 0;
  virtual void PrintToPdf(const std::string& aPath, const TCefPdfPrintSettings* aSettings,
                          const Ref<ICefPdfPrintCallback>& aCallback) = 0;
  virtual void PrintToPdfProc(const std::string& aPath, const TCefPdfPrintSettings* aSettings,
                              const TOnPdfPrintFinishedProc& aCallback) = 0;
  // aFindNext false starts a new search and true moves on within the current one, in the direction
  // of aForward. Matches are reported to the client's find handler, not to the caller.
  virtual void Find(const std::string& aSearchText, bool aForward, bool aMatchCase, bool aFindNext) = 0;
  virtual void StopFinding(bool aClearSelection) = 0;
  virtual void ShowDevTools(const TCefWindowInfo* aWindowInfo, const Ref<ICefClient>& aClient,
                            const TCefBrowserSettings* aSettings, const TCefPoint* aInspectElementAt) = 0;
  virtual void CloseDevTools() = 0;
  virtual bool HasDevTools() = 0;
  // Takes a complete protocol message as UTF-8 JSON, with its own id and method. True says that it
  // was handed over, not that the command succeeded.
  virtual bool SendDevToolsMessage(const std::string& aMessage) = 0;
  // Builds the message from its parts. Pass 0 as aMessageId to have the next number assigned:
  // after id 7 the answer is 8. Keep the returned id to recognise the reply in
  // OnDevToolsMethodResult; 0 as an answer means that nothing was sent.
  virtual int ExecuteDevToolsMethod(int aMessageId, const std::string& aMethod,
                                    const Ref<ICefDictionaryValue>& aParams) = 0;
  // Store the returned Ref for as long as messages are wanted. Ignoring the result drops the
  // registration at once and the observer hears nothing.
  virtual Ref<ICefRegistration> AddDevToolsMessageObserver(
      const Ref<ICefDevToolsMessageObserver>& aObserver) = 0;
  virtual void GetNavigationEntries(const Ref<ICefNavigationEntryVisitor>& aVisitor, bool aCurrentOnly) = 0;
  virtual void GetNavigationEntriesProc(const TCefNavigationEntryVisitorProc& aVisitor,
                                        bool aCurrentOnly) = 0;
  virtual void ReplaceMisspelling(const std::string& aWord) = 0;
  virtual void AddWordToDictionary(const std::string& aWord) = 0;
  // True when the engine draws into a buffer of the program and not into a window. The size, paint
  // and input notifications that follow serve this mode, since no native window supplies them
  // there.
  virtual bool IsWindowRenderingDisabled() = 0;
  virtual void WasResized() = 0;
  virtual void WasHidden(bool aHidden) = 0;
  virtual void NotifyScreenInfoChanged() = 0;
  virtual void Invalidate(TCefPaintElementType aKind) = 0;
  virtual void SendExternalBeginFrame() = 0;
  virtual void SendKeyEvent(const TCefKeyEvent* aEvent) = 0;
  // Press and release are separate calls: a click is one with aMouseUp false and one with true.
  // For a double click the second pair carries aClickCount 2.
  virtual void SendMouseClickEvent(const TCefMouseEvent* aEvent, TCefMouseButtonType aKind, bool aMouseUp,
                                   int aClickCount) = 0;
  virtual void SendMouseMoveEvent(const TCefMouseEvent* aEvent, bool aMouseLeave) = 0;
  virtual void SendMouseWheelEvent(const TCefMouseEvent* aEvent, int aDeltaX, int aDeltaY) = 0;
  virtual void SendTouchEvent(const TCefTouchEvent* aEvent) = 0;
  virtual void SendCaptureLostEvent() = 0;
  virtual void NotifyMoveOrResizeStarted() = 0;
  virtual int GetWindowlessFrameRate() = 0;
  virtual void SetWindowlessFrameRate(int aFrameRate) = 0;
  // Shows text that the input method is still editing. The ranges count UTF-16 units although
  // aText is UTF-8: "é" takes two bytes in aText but one unit in a range, so byte offsets must not
  // be used.
  virtual void IMESetComposition(const std::string& aText,
                                 const std::vector<TCefCompositionUnderline>& aUnderlines,
                                 const TCefRange* aReplacementRange, const TCefRange* aSelectionRange) = 0;
  // Ends the composition with a final text. IMEFinishComposingText instead accepts what is already
  // shown, and IMECancelComposition discards it.
  virtual void IMECommitText(const std::string& aText, const TCefRange* aReplacementRange,
                             int aRelativeCursorPos) = 0;
  virtual void IMEFinishComposingText(bool aKeepSelection) = 0;
  virtual void IMECancelComposition() = 0;
  // Starts a drag over the page; then come DragTargetDragOver calls and finally either
  // DragTargetDragLeave or DragTargetDrop. The data is handed over only here, so a drop without a
  // preceding enter has nothing to deliver.
  virtual void DragTargetDragEnter(const Ref<ICefDragData>& aDragData, const TCefMouseEvent* aEvent,
                                   std::uint32_t aAllowedOps) = 0;
  virtual void DragTargetDragOver(const TCefMouseEvent* aEvent, std::uint32_t aAllowedOps) = 0;
  virtual void DragTargetDragLeave() = 0;
  virtual void DragTargetDrop(const TCefMouseEvent* aEvent) = 0;
  // For drags that began in the page: report the end position and the operation first, then call
  // DragSourceSystemDragEnded, which lets the engine clear its drag state.
  virtual void DragSourceEndedAt(int aX, int aY, std::uint32_t aOp) = 0;
  virtual void DragSourceSystemDragEnded() = 0;
  virtual Ref<ICefNavigationEntry> GetVisibleNavigationEntry() = 0;
  virtual void SetAccessibilityState(TCefState aAccessibilityState) = 0;
  virtual void SetAutoResizeEnabled(bool aEnabled, const TCefSize* aMinSize, const TCefSize* aMaxSize) = 0;
  virtual Ref<ICefExtension> GetExtension() = 0;
  virtual bool IsBackgroundHost() = 0;
  virtual void SetAudioMuted(bool aMute) = 0;
  virtual bool IsAudioMuted() = 0;
};

class ICefBinaryValue : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("974AA40A-9C5C-4726-81F0-9F0D46D7C5B3");
  virtual bool IsValid() = 0;
  // An owned value is part of another object, such as a list or dictionary, and becomes invalid
  // together with it. Use Copy to keep the content beyond that.
  virtual bool IsOwned() = 0;
  virtual bool IsSame(const Ref<ICefBinaryValue>& aThat) = 0;
  // Compares content, whereas IsSame asks for the same underlying data: a fresh Copy is equal to
  // its source but not the same.
  virtual bool IsEqual(const Ref<ICefBinaryValue>& aThat) = 0;
  virtual Ref<ICefBinaryValue> Copy() = 0;
  virtual std::size_t GetSize() = 0;
  // Answers the number of bytes copied, which allows reading in pieces: 10 bytes through a buffer
  // of 4 give 4, 4 and 2 for the offsets 0, 4 and 8. An offset at or past the end gives 0.
  virtual std::size_t GetData(void* aBuffer, std::size_t aBufferSize, std::size_t aDataOffset) = 0;
};

// A container for one value of changing type. Ask GetType before reading, since a getter of
// another type has no way to report the mismatch and just gives its default.
class ICefValue : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("66F9F439-B12B-4EC3-A945-91AE4EF4D4BA");
  virtual bool IsValid() = 0;
  virtual bool IsOwned() = 0;
  virtual bool IsReadOnly() = 0;
  virtual bool IsSame(const Ref<ICefValue>& aThat) = 0;
  virtual bool IsEqual(const Ref<ICefValue>& aThat) = 0;
  virtual Ref<ICefValue> Copy() = 0;
  virtual TCefValueType GetType() = 0;
  virtual bool GetBool() = 0;
  virtual int GetInt() = 0;
  virtual double GetDouble() = 0;
  virtual std::string GetString() = 0;
  virtual Ref<ICefBinaryValue> GetBinary() = 0;
  virtual Ref<ICefDictionaryValue> GetDictionary() = 0;
  virtual Ref<ICefListValue> GetList() = 0;
  virtual bool SetNull() = 0;
  virtual bool SetBool(bool aValue) = 0;
  virtual bool SetInt(int aValue) = 0;
  virtual bool SetDouble(double aValue) = 0;
  virtual bool SetString(const std::string& aValue) = 0;
  virtual bool SetBinary(const Ref<ICefBinaryValue>& aValue) = 0;
  // After a successful call the content belongs to this value. Do not go on using aValue, which
  // may have become invalid; fetch it again with GetDictionary. The same care applies to
  // SetBinary, SetList and to the setters of lists and dictionaries.
  virtual bool SetDictionary(const Ref<ICefDictionaryValue>& aValue) = 0;
  virtual bool SetList(const Ref<ICefListValue>& aValue) = 0;
};

class ICefListValue : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("09174B9D-0CC6-4360-BBB0-3CC0117F70F6");
  virtual bool IsValid() = 0;
  virtual bool IsOwned() = 0;
  virtual bool IsReadOnly() = 0;
  virtual bool IsSame(const Ref<ICefListValue>& aThat) = 0;
  virtual bool IsEqual(const Ref<ICefListValue>& aThat) = 0;
  virtual Ref<ICefListValue> Copy() = 0;
  virtual bool SetSize(std::size_t aSize) = 0;
  virtual std::size_t GetSize() = 0;
  virtual bool Clear() = 0;
  // Later items move down by one: after removing index 0 of three items, the former item 1 is at
  // 0. Delete from the end when removing several.
  virtual bool Remove(std::size_t aIndex) = 0;
  virtual TCefValueType GetType(std::size_t aIndex) = 0;
  virtual Ref<ICefValue> GetValue(std::size_t aIndex) = 0;
  virtual bool GetBool(std::size_t aIndex) = 0;
  virtual int GetInt(std::size_t aIndex) = 0;
  virtual double GetDouble(std::size_t aIndex) = 0;
  virtual std::string GetString(std::size_t aIndex) = 0;
  virtual Ref<ICefBinaryValue> GetBinary(std::size_t aIndex) = 0;
  virtual Ref<ICefDictionaryValue> GetDictionary(std::size_t aIndex) = 0;
  virtual Ref<ICefListValue> GetList(std::size_t aIndex) = 0;
  virtual bool SetValue(std::size_t aIndex, const Ref<ICefValue>& aValue) = 0;
  virtual bool SetNull(std::size_t aIndex) = 0;
  virtual bool SetBool(std::size_t aIndex, bool aValue) = 0;
  virtual bool SetInt(std::size_t aIndex, int aValue) = 0;
  virtual bool SetDouble(std::size_t aIndex, double aValue) = 0;
  virtual bool SetString(std::size_t aIndex, const std::string& aValue) = 0;
  virtual bool SetBinary(std::size_t aIndex, const Ref<ICefBinaryValue>& aValue) = 0;
  virtual bool SetDictionary(std::size_t aIndex, const Ref<ICefDictionaryValue>& aValue) = 0;
  virtual bool SetList(std::size_t aIndex, const Ref<ICefListValue>& aValue) = 0;
};

class ICefDictionaryValue : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("B9638559-54DC-498C-8185-233EEF12BC69");
  virtual bool IsValid() = 0;
  // Spelled with a small first letter, unlike IsOwned of the other value interfaces; overrides and
  // callers have to match it.
  virtual bool isOwned() = 0;
  virtual bool IsReadOnly() = 0;
  virtual bool IsSame(const Ref<ICefDictionaryValue>& aThat) = 0;
  virtual bool IsEqual(const Ref<ICefDictionaryValue>& aThat) = 0;
  virtual Ref<ICefDictionaryValue> Copy(bool aExcludeEmptyChildren) = 0;
  virtual std::size_t GetSize() = 0;
  virtual bool Clear() = 0;
  virtual bool HasKey(const std::string& aKey) = 0;
  virtual bool GetKeys(TStrings* aKeys) = 0;
  virtual bool Remove(const std::string& aKey) = 0;
  virtual TCefValueType GetType(const std::string& aKey) = 0;
  virtual Ref<ICefValue> GetValue(const std::string& aKey) = 0;
  // A missing key and a stored false look alike here, as do a missing key and 0 or an empty text
  // in the getters below. Use HasKey or GetType where the difference matters.
  virtual bool GetBool(const std::string& aKey) = 0;
  virtual int GetInt(const std::string& aKey) = 0;
  virtual double GetDouble(const std::string& aKey) = 0;
  virtual std::string GetString(const std::string& aKey) = 0;
  virtual Ref<ICefBinaryValue> GetBinary(const std::string& aKey) = 0;
  virtual Ref<ICefDictionaryValue> GetDictionary(const std::string& aKey) = 0;
  virtual Ref<ICefListValue> GetList(const std::string& aKey) = 0;
  virtual bool SetValue(const std::string& aKey, const Ref<ICefValue>& aValue) = 0;
  // Stores an entry of type null, so HasKey stays true afterwards; Remove takes the key out
  // altogether.
  virtual bool SetNull(const std::string& aKey) = 0;
  virtual bool SetBool(const std::string& aKey, bool aValue) = 0;
  virtual bool SetInt(const std::string& aKey, int aValue) = 0;
  virtual bool SetDouble(const std::string& aKey, double aValue) = 0;
  virtual bool SetString(const std::string& aKey, const std::string& aValue) = 0;
  virtual bool SetBinary(const std::string& aKey, const Ref<ICefBinaryValue>& aValue) = 0;
  virtual bool SetDictionary(const std::string& aKey, const Ref<ICefDictionaryValue>& aValue) = 0;
  virtual bool SetList(const std::string& aKey, const Ref<ICefListValue>& aValue) = 0;
};

// A named message between the browser and render processes. Its payload is either an argument list
// or a shared memory region, so a receiver should check which of the two is not nil.
class ICefProcessMessage : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("E0B1001A-8777-425A-869B-29D40B8B93B1");
  virtual bool IsValid() = 0;
  // A received message may be read-only. Take a Copy in order to change the arguments.
  virtual bool IsReadOnly() = 0;
  virtual Ref<ICefProcessMessage> Copy() = 0;
  virtual std::string GetName() = 0;
  virtual Ref<ICefListValue> GetArgumentList() = 0;
  virtual Ref<ICefSharedMemoryRegion> GetSharedMemoryRegion() = 0;
};

// Splits a command line into program, switches and arguments: in "app --lang=en file.txt" the
// program is app, the switch lang has the value en, and file.txt is an argument.
class ICefCommandLine : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("6B43D21B-0F2C-4B94-B4E6-4AF0D7669D8E");
  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  virtual Ref<ICefCommandLine> Copy() = 0;
  virtual void InitFromArgv(int aArgc, const char* const* aArgv) = 0;
  virtual void InitFromString(const std::string& aCommandLine) = 0;
  // Drops switches and arguments but leaves the program part in place.
  virtual void Reset() = 0;
  virtual std::string GetCommandLineString() = 0;
  virtual void GetArgv(TStrings* aArgs) = 0;
  virtual std::string GetProgram() = 0;
  virtual void SetProgram(const std::string& aProg) = 0;
  virtual bool HasSwitches() = 0;
  virtual bool HasSwitch(const std::string& aName) = 0;
  // Empty both for an absent switch and for one without a value; HasSwitch separates the two.
  virtual std::string GetSwitchValue(const std::string& aName) = 0;
  virtual bool GetSwitches(TStrings* aSwitches) = 0;
  // Delivers names and values into two lists, so an entry is put together again by its index.
  // Leave the lists unsorted, or the pairs no longer match.
  virtual bool GetSwitches(TStringList* aSwitchKeys, TStringList* aSwitchValues) = 0;
  virtual void AppendSwitch(const std::string& aName) = 0;
  virtual void AppendSwitchWithValue(const std::string& aName, const std::string& aValue) = 0;
  virtual bool HasArguments() = 0;
  virtual void GetArguments(TStrings* aArguments) = 0;
  virtual void AppendArgument(const std::string& aArgument) = 0;
  virtual void PrependWrapper(const std::string& aWrapper) = 0;
};

class ICefTask : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("0D965470-4A86-47CE-BD39-A8770021AD7E");
  // Runs on the thread of the runner that the task was posted to, not on the poster's. Objects it
  // uses must be fit for that thread and still exist by then.
  virtual void Execute() = 0;
};

class ICefTaskRunner : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("6A500FA3-77B7-4418-8EA8-6337EED1337B");
  virtual bool IsSame(const Ref<ICefTaskRunner>& aThat) = 0;
  virtual bool BelongsToCurrentThread() = 0;
  virtual bool BelongsToThread(TCefThreadId aThreadId) = 0;
  // False means that the task was not accepted and Execute will not run, so cleanup that relies on
  // it has to happen elsewhere.
  virtual bool PostTask(const Ref<ICefTask>& aTask) = 0;
  // The delay is in milliseconds, 1500 being one and a half seconds. It is a minimum: a busy
  // thread runs the task later.
  virtual bool PostDelayedTask(const Ref<ICefTask>& aTask, std::int64_t aDelayMs) = 0;
};

// Text collections held by engine handles (not engine-counted objects).
class ICefStringList : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("DB24F301-2F64-48D6-A72E-33697748147E");
  virtual cef_string_list_t GetHandle() = 0;
  virtual std::size_t GetSize() = 0;
  virtual std::string GetValue(std::size_t aIndex) = 0;
  virtual void Append(const std::string& aValue) = 0;
  virtual void Clear() = 0;
  // Unlike the Copy methods of the value interfaces this answers a bare engine handle, with no Ref
  // to count it. Its lifetime has to be managed by hand.
  virtual cef_string_list_t Copy() = 0;
  virtual void CopyToStrings(TStrings* aStrings) = 0;
  // Goes from the program's list into this one; CopyToStrings goes the other way.
  virtual void AddStrings(TStrings* aStrings) = 0;
};

class ICefStringMap : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("A33EBC01-B23A-4918-86A4-E24A243B342F");
  virtual cef_string_map_t GetHandle() = 0;
  virtual std::size_t GetSize() = 0;
  // An empty answer can mean a missing key or an empty value. Comparing GetKey over the indexes
  // below GetSize() settles it.
  virtual std::string Find(const std::string& aKey) = 0;
  virtual std::string GetKey(std::size_t aIndex) = 0;
  virtual std::string GetValue(std::size_t aIndex) = 0;
  virtual bool Append(const std::string& aKey, const std::string& aValue) = 0;
  virtual void Clear() = 0;
};

// Like the map, but a key may occur repeatedly, as with HTTP headers. GetSize counts pairs and not
// distinct keys: two values under one key and one under another make 3.
class ICefStringMultimap : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("583ED0C2-A9D6-4034-A7C9-20EC7E47F0C7");
  virtual cef_string_multimap_t GetHandle() = 0;
  virtual std::size_t GetSize() = 0;
  virtual std::size_t FindCount(const std::string& aKey) = 0;
  // Reads the values of one key by their position among themselves: when FindCount answers 2 for
  // the key, aValueIndex is 0 or 1. GetKey and GetValue instead use the position in the whole
  // collection.
  virtual std::string GetEnumerate(const std::string& aKey, std::size_t aValueIndex) = 0;
  virtual std::string GetKey(std::size_t aIndex) = 0;
  virtual std::string GetValue(std::size_t aIndex) = 0;
  virtual bool Append(const std::string& aKey, const std::string& aValue) = 0;
  virtual void Clear() = 0;
};

}  // namespace tmx
