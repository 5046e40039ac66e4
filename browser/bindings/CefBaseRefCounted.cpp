/*
 * Joins the program's reference counting to the engine's C structures. An object the engine calls
 * back owns a block with a back pointer in front of its structure, and the header callbacks follow
 * that pointer to the object's single count. A wrapper around an engine structure goes the other
 * way: it calls the structure's own callbacks and releases once in its destructor. Comparing two
 * interfaces goes through Wrap, so it borrows a reference and returns it.
 */
#include "browser/bindings/CefBaseRefCounted.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "browser/host/CefBindingHelpers.h"

namespace tmx {

// The constructor copies the bytes of one object pointer into this word, so the two sizes must
// agree.
static_assert(CEF_BACK_POINTER_SIZE == sizeof(TCefBaseRefCountedOwn*));
// The structure starts this many bytes into a calloc block, so its alignment may not exceed the
// offset.
static_assert(alignof(cef_base_ref_counted_t) <= CEF_BACK_POINTER_SIZE);

namespace {

cef_base_ref_counted_t* Header(void* aData) {
  return static_cast<cef_base_ref_counted_t*>(aData);
}

// The owner of an Own structure, or null when there is none.
TCefBaseRefCountedOwn* OwnerOf(cef_base_ref_counted_t* aSelf) {
  return CefGetObject(aSelf);
}

}  // namespace

void CEF_CALLBACK cef_base_add_ref(cef_base_ref_counted_t* self) {
  if (TCefBaseRefCountedOwn* owner = OwnerOf(self)) owner->AddRef();
}

int CEF_CALLBACK cef_base_release_ref(cef_base_ref_counted_t* self) {
  TCefBaseRefCountedOwn* owner = OwnerOf(self);
  // Release may destroy the owner, so nothing may touch self or owner afterwards.
  return owner != nullptr ? owner->Release() : 0;
}

int CEF_CALLBACK cef_base_has_one_ref(cef_base_ref_counted_t* self) {
  TCefBaseRefCountedOwn* owner = OwnerOf(self);
  // The count covers the program's Ref<> holders too, so 1 means one holder on either side.
  return owner != nullptr && owner->RefCount() == 1 ? 1 : 0;
}

int CEF_CALLBACK cef_base_has_at_least_one_ref(cef_base_ref_counted_t* self) {
  TCefBaseRefCountedOwn* owner = OwnerOf(self);
  return owner != nullptr && owner->RefCount() >= 1 ? 1 : 0;
}

void CEF_CALLBACK cef_base_add_ref_owned(cef_base_ref_counted_t* self) {
  (void)self;
}

int CEF_CALLBACK cef_base_release_owned(cef_base_ref_counted_t* self) {
  (void)self;
  return 1;
}

int CEF_CALLBACK cef_base_has_one_ref_owned(cef_base_ref_counted_t* self) {
  (void)self;
  return 1;
}

int CEF_CALLBACK cef_base_has_at_least_one_ref_owned(cef_base_ref_counted_t* self) {
  (void)self;
  return 1;
}

// ---- TCefBaseRefCountedOwn

TCefBaseRefCountedOwn::TCefBaseRefCountedOwn(std::size_t aSize, bool aOwned) {
  // Even a bare header must fit, as its fields are written below.
  if (aSize < sizeof(cef_base_ref_counted_t)) aSize = sizeof(cef_base_ref_counted_t);
  // Zero filling leaves the callback slots a descendant does not set at null. With 8-byte pointers
  // and aSize 40, the block takes 48 bytes and FData is block + 8.
  void* block = std::calloc(1, CEF_BACK_POINTER_SIZE + aSize);
  if (block == nullptr) throw std::bad_alloc();
  // The stored pointer has exactly this static type; a pointer to a descendant or an interface
  // could hold another address.
  TCefBaseRefCountedOwn* self = this;
  std::memcpy(block, &self, sizeof self);
  FData = static_cast<char*>(block) + CEF_BACK_POINTER_SIZE;
  cef_base_ref_counted_t* header = Header(FData);
  // The word in front is not counted in the size the engine sees.
  header->size = aSize;
  if (aOwned) {
    header->add_ref = cef_base_add_ref_owned;
    header->release = cef_base_release_owned;
    header->has_one_ref = cef_base_has_one_ref_owned;
    header->has_at_least_one_ref = cef_base_has_at_least_one_ref_owned;
  } else {
    header->add_ref = cef_base_add_ref;
    header->release = cef_base_release_ref;
    header->has_one_ref = cef_base_has_one_ref;
    header->has_at_least_one_ref = cef_base_has_at_least_one_ref;
  }
}

TCefBaseRefCountedOwn::~TCefBaseRefCountedOwn() {
  if (FData != nullptr) {
    // free needs the address calloc gave, which lies before FData.
    void* block = static_cast<char*>(FData) - CEF_BACK_POINTER_SIZE;
    // A late caller holding the structure finds no owner and no callbacks.
    std::memset(block, 0, CEF_BACK_POINTER_SIZE + sizeof(cef_base_ref_counted_t));
    std::free(block);
    FData = nullptr;
  }
}

void* TCefBaseRefCountedOwn::Wrap() {
  // The caller receives one added reference and has to release it.
  if (FData != nullptr && Header(FData)->add_ref != nullptr) Header(FData)->add_ref(Header(FData));
  return FData;
}

bool TCefBaseRefCountedOwn::SameAs(void* aData) {
  return aData == FData;
}

namespace {

// Compares the other interface's structure with aData; the reference that
// its Wrap adds is given back at once.
bool SameStructure(void* aData, const Ref<ICefBaseRefCounted>& aOther) {
  if (!aOther) return false;
  void* other = aOther->Wrap();
  if (other == nullptr) return false;
  // Compared before the release, which may be the last one.
  const bool same = other == aData;
  cef_base_ref_counted_t* header = Header(other);
  if (header->release != nullptr) header->release(header);
  return same;
}

}  // namespace

bool TCefBaseRefCountedOwn::SameAs(const Ref<ICefBaseRefCounted>& aBaseRefCounted) {
  return SameStructure(FData, aBaseRefCounted);
}

bool TCefBaseRefCountedOwn::HasOneRef() {
  return FData != nullptr && Header(FData)->has_one_ref != nullptr &&
         Header(FData)->has_one_ref(Header(FData)) != 0;
}

bool TCefBaseRefCountedOwn::HasAtLeastOneRef() {
  return FData != nullptr && Header(FData)->has_at_least_one_ref != nullptr &&
         Header(FData)->has_at_least_one_ref(Header(FData)) != 0;
}

// ---- TCefBaseRefCountedRef

TCefBaseRefCountedRef::TCefBaseRefCountedRef(void* aData) {
  // Throwing here keeps the destructor from running, so nothing is released.
  if (aData == nullptr) throw EAssertionFailed();
  FData = aData;
}

TCefBaseRefCountedRef::~TCefBaseRefCountedRef() {
  if (FData != nullptr && Header(FData)->release != nullptr) Header(FData)->release(Header(FData));
  FData = nullptr;
}

Ref<ICefBaseRefCounted> TCefBaseRefCountedRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefBaseRefCountedRef, ICefBaseRefCounted>(aData);
}

void* TCefBaseRefCountedRef::Wrap() {
  if (FData != nullptr && Header(FData)->add_ref != nullptr) Header(FData)->add_ref(Header(FData));
  return FData;
}

bool TCefBaseRefCountedRef::SameAs(void* aData) {
  return aData == FData;
}

bool TCefBaseRefCountedRef::SameAs(const Ref<ICefBaseRefCounted>& aBaseRefCounted) {
  return SameStructure(FData, aBaseRefCounted);
}

bool TCefBaseRefCountedRef::HasOneRef() {
  return Header(FData)->has_one_ref(Header(FData)) != 0;
}

bool TCefBaseRefCountedRef::HasAtLeastOneRef() {
  return Header(FData)->has_at_least_one_ref(Header(FData)) != 0;
}

// ---- TCefSchemeRegistrarRef

bool TCefSchemeRegistrarRef::AddCustomScheme(const std::string& aSchemeName, int aOptions) {
  // The registrar is uncounted, so no reference is taken or given back.
  auto* registrar = static_cast<cef_scheme_registrar_t*>(FData);
  const CefStringView name(aSchemeName);
  return registrar->add_custom_scheme(registrar, name, aOptions) != 0;
}

}  // namespace tmx
