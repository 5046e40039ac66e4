// The bases of every driver, connection and sequence.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "src/core/ZURL.h"
#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZPlainDriver.h"

namespace tmx {

// A driver: its protocols, its cache of plain drivers keyed by protocol and
// library location, and the URL acceptance rule.
class TZAbstractDriver : public RefCounted, public virtual IZDriver {
 public:
  TZAbstractDriver();
  ~TZAbstractDriver() override;

  TStringDynArray GetSupportedProtocols() override;
  TStringDynArray GetSupportedClientCodePages(const TZURL& Url, bool SupportedsOnly,
                                              TZControlsCodePage CtrlsCPType) override;
  // Both Connect overloads are virtual, and C++ name lookup stops at the first class that declares
  // the name. A driver that overrides just one of them hides the other for calls made through its
  // own type, unless it adds a using-declaration; calls through IZDriver still see both.
  Ref<IZConnection> Connect(const UnicodeString& Url, TStrings* Info) override;
  Ref<IZConnection> Connect(const TZURL& Url) override;
  int GetClientVersion(const UnicodeString& Url) override;
  bool AcceptsURL(const UnicodeString& Url) override;
  Ref<IZPlainDriver> GetPlainDriver(const TZURL& Url, bool InitDriver) override;
  TStrings* GetPropertyInfo(const UnicodeString& Url, TStrings* Info) override;
  int GetMajorVersion() override;
  int GetMinorVersion() override;
  int GetSubVersion() override;
  Ref<IZTokenizer> GetTokenizer() override;
  Ref<IZStatementAnalyser> GetStatementAnalyser() override;

 protected:
  void AddSupportedProtocol(const UnicodeString& AProtocol);
  // Caches PlainDriver under lower-case(Protocol + LibLocation), or under its
  // own protocol when Protocol is empty; returns the protocol name used.
  UnicodeString AddPlainDriverToCache(const Ref<IZPlainDriver>& PlainDriver,
                                      const UnicodeString& Protocol = UnicodeString(),
                                      const UnicodeString& LibLocation = UnicodeString());
  // A hit depends on forming the key from Protocol and LibLocation just as AddPlainDriverToCache
  // does, so a change to the key has to be made in both methods.
  Ref<IZPlainDriver> GetPlainDriverFromCache(const UnicodeString& Protocol, const UnicodeString& LibLocation);

  Ref<IZHashMap> FCachedPlainDrivers;
  TStringDynArray FSupportedProtocols;
};

// The base of every driver's connection.
//
// Construction runs in two steps because the driver's own set-up is a virtual
// operation: drivers build their connection with CreateConnection<T>(args),
// which constructs the object and then calls InternalCreate. A driver's
// destructor calls Close() itself while its InternalClose is still reachable.
class TZAbstractConnection : public TZCodePagedObject, public virtual IZConnection {
 public:
  template <class T, class... Args>
  static Ref<T> CreateConnection(Args&&... args) {
    // The object is held by a Ref before InternalCreate runs, so an exception thrown by the
    // driver's set-up releases the half-prepared connection instead of leaking it. T's constructor
    // must be accessible from this class, since the new expression stands here and not in the
    // driver.
    Ref<T> Result = Ref<T>::Adopt(new T(std::forward<Args>(args)...));
    // The cast to the base lets this call compile even when the driver declares its override
    // protected or private, because access is checked against this class. Dispatch is still
    // virtual, so T's version runs. Calling it from the base constructor would not work: the T
    // part does not exist then and the method is pure here.
    static_cast<TZAbstractConnection*>(Result.get())->InternalCreate();
    return Result;
  }

  // The list keeps the bare pointer and adds no reference, so a statement has to be taken out with
  // DeregisterStatement before it is destroyed; otherwise the list is left with a dangling entry.
  void RegisterStatement(IZStatement* Value) override;
  void DeregisterStatement(IZStatement* Value) override;
  Ref<IZStatement> CreateStatement() override;
  Ref<IZPreparedStatement> PrepareStatement(const UnicodeString& SQL) override;
  Ref<IZCallableStatement> PrepareCall(const UnicodeString& SQL) override;
  Ref<IZStatement> CreateStatementWithParams(TStrings* Info) override;
  Ref<IZPreparedStatement> PrepareStatementWithParams(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZCallableStatement> PrepareCallWithParams(const UnicodeString& SQL, TStrings* Info) override;
  Ref<IZNotification> CreateNotification(const UnicodeString& Event) override;
  Ref<IZSequence> CreateSequence(const UnicodeString& Sequence, int BlockSize) override;
  UnicodeString NativeSQL(const UnicodeString& SQL) override;
  void SetAutoCommit(bool Value) override;
  bool GetAutoCommit() override;
  void Commit() override;
  void Rollback() override;
  void PrepareTransaction(const UnicodeString& transactionid) override;
  void CommitPrepared(const UnicodeString& transactionid) override;
  void RollbackPrepared(const UnicodeString& transactionid) override;
  int PingServer() override;
  RawByteString EscapeString(const RawByteString& Value) override;
  void Open() override;
  void Close() override;
  bool IsClosed() override;
  Ref<IZDriver> GetDriver() override;
  Ref<IZPlainDriver> GetIZPlainDriver() override;
  Ref<IZDatabaseMetadata> GetMetadata() override;
  TStrings* GetParameters() override;
  int GetClientVersion() override;
  int GetHostVersion() override;
  void SetReadOnly(bool Value) override;
  bool IsReadOnly() override;
  void SetCatalog(const UnicodeString& Catalog) override;
  UnicodeString GetCatalog() override;
  void SetTransactionIsolation(TZTransactIsolationLevel Level) override;
  TZTransactIsolationLevel GetTransactionIsolation() override;
  EZSQLWarning* GetWarnings() override;
  void ClearWarnings() override;
  bool UseMetadata() override;
  void SetUseMetadata(bool Value) override;
  UnicodeString GetBinaryEscapeString(const RawByteString& Value) override;
  UnicodeString GetBinaryEscapeString(const TBytes& Value) override;
  UnicodeString GetEscapeString(const UnicodeString& Value) override;
  RawByteString GetEscapeString(const RawByteString& Value) override;
  PZCodePage GetClientCodePageInformations() override;
  bool GetAutoEncodeStrings() override;
  void SetAutoEncodeStrings(bool Value) override;
  TZCharEncoding GetEncoding() override;
  PZConSettings GetConSettings() override;
  Ref<IZClientVariantManager> GetClientVariantManager() override;

  UnicodeString GetHostName();
  int GetPort();
  void SetConnPort(int Value);
  UnicodeString GetDatabase();
  void SetDatabase(const UnicodeString& Value);
  UnicodeString GetUser();
  UnicodeString GetPassword();
  TStrings* GetInfo();
  UnicodeString GetDescription();
  void CheckCharEncoding(const UnicodeString& CharSet, bool DoArrange = false);
  void ResetCurrentClientCodePage(const UnicodeString& Name, bool IsStringFieldCPConsistent);
  // Gives the code page that ResetCurrentClientCodePage made another ID (a
  // driver whose server reports text of an unnamed character set).
  void SetCurrentClientCodePageID(int ID);
  void SetDateTimeFormatProperties(bool DetermineFromInfo = true);
  void CloseRegisteredStatements();
  // The number of statements registered (newest last).
  int RegisteredStatementCount() const { return static_cast<int>(fRegisteredStatements.size()); }
  // The statements made by this connection and not yet closed.
  const std::vector<IZStatement*>& RegisteredStatements() const { return fRegisteredStatements; }
  // The reference points into the object owned by FURL. It is valid while the connection lives and
  // FURL is not replaced, and FURL must not be null here.
  const TZURL& URL() const { return *FURL; }

 protected:
  explicit TZAbstractConnection(const TZURL* ZUrl);
  TZAbstractConnection(const Ref<IZDriver>& Driver, const UnicodeString& Url,
                       const Ref<IZPlainDriver>& PlainDriver, const UnicodeString& HostName, int Port,
                       const UnicodeString& Database, const UnicodeString& User,
                       const UnicodeString& Password, TStrings* Info);
  // When this body runs, the driver's part is already destroyed and a virtual call no longer
  // reaches its overrides, so nothing here may rely on InternalClose.
  ~TZAbstractConnection() override;

  // The driver's own set-up: defaults, metadata object, own properties.
  virtual void InternalCreate() = 0;
  virtual void OnPropertiesChange(TObject* Sender);
  // Not pure, unlike InternalCreate and InternalClose, so a driver class can be instantiated
  // without overriding this or the two factories below.
  virtual Ref<IZStatement> CreateRegularStatement(TStrings* Info);
  virtual Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info);
  virtual Ref<IZCallableStatement> CreateCallableStatement(const UnicodeString& SQL, TStrings* Info);
  // Closes the server connection.
  virtual void InternalClose() = 0;

  // Has to leave by an exception, since returning from a noreturn function is undefined behaviour.
  // In exchange, a method with a result may end in this call without a return statement.
  [[noreturn]] void RaiseUnsupportedException();
  // Takes ownership of the driver's metadata object (aggregated: its counts
  // go to this connection).
  template <class T>
  void SetMetadataObject(T* Metadata) {
    // The lambda captures nothing and so converts to the plain function pointer that MetadataPtr
    // stores, while T stays fixed inside it. That way the object is deleted as a T, not through
    // the interface pointer. The dynamic_cast also works where the interface is a virtual base,
    // which static_cast cannot descend from. Assigning deletes any metadata object set earlier.
    FMetadata = MetadataPtr(Metadata, [](IZDatabaseMetadata* P) { delete dynamic_cast<T*>(P); });
  }
  // Borrowed pointer, null until SetMetadataObject has been called; the caller must not delete it.
  IZDatabaseMetadata* MetadataObject() const { return FMetadata.get(); }

  Ref<IZDriver> FDriver;
  Ref<IZDriverManager> FDriverManager;
  // A counted reference, so the plain driver cannot go away while this connection still holds it.
  Ref<IZPlainDriver> FIZPlainDriver;
  bool FAutoCommit = true;
  bool FReadOnly = false;
  TZTransactIsolationLevel FTransactIsolationLevel = tiNone;
  bool FClosed = true;
  std::unique_ptr<TZURL> FURL;
  bool FUseMetadata = true;
  Ref<IZClientVariantManager> FClientVarManager;
  // Counted references here would keep each listed statement alive even after its last user had
  // let go of it.
  std::vector<IZStatement*> fRegisteredStatements;  // uncounted
  bool FDisposeCodePage = false;
  int FUndefinedVarcharAsStringLength = 0;
  int FChunkSize = 4096;
  UnicodeString FClientCodePage;

 private:
  using MetadataPtr = std::unique_ptr<IZDatabaseMetadata, void (*)(IZDatabaseMetadata*)>;

  void Construct(const TZURL* ZUrl);
  void CloseConnection(bool CallInternalClose);
  // Temp is the caller's list and the result is a bare pointer, so keep Temp alive for as long as
  // the result is in use.
  TStrings* PreferPreparedInfo(TStrings* Info, TStringList& Temp);
  void RefreshConversions();
  RawByteString ToClientRaw(const UnicodeString& Value) const;

  std::unique_ptr<TZConSettings> FOwnConSettings;
  std::unique_ptr<TZCodePage> FOwnCodePage;
  // The initialiser is required, because a unique_ptr with a function pointer as deleter has no
  // default constructor. The null deleter is never called while the pointer is null. As the last
  // member it is destroyed first, when the settings and code page above still exist.
  MetadataPtr FMetadata{nullptr, nullptr};
};

class TZAbstractSequence : public RefCounted, public virtual IZSequence {
 public:
  TZAbstractSequence(const Ref<IZConnection>& Connection, const UnicodeString& Name, int BlockSize);

  UnicodeString GetName() override { return FName; }
  int GetBlockSize() override { return FBlockSize; }
  void SetName(const UnicodeString& Value) override { FName = Value; }
  // Stores the value as given, zero and negative included, and contacts no server.
  void SetBlockSize(int Value) override { FBlockSize = Value; }
  // Placeholder results: the base keeps no counter, so this and GetNextValue return 0 on each call
  // until a driver's sequence overrides them.
  std::int64_t GetCurrentValue() override { return 0; }
  std::int64_t GetNextValue() override { return 0; }
  Ref<IZConnection> GetConnection() override { return FConnection; }

 protected:
  UnicodeString FName;
  int FBlockSize;
  // Counted, so a sequence keeps its connection alive for as long as it exists.
  Ref<IZConnection> FConnection;
};

}  // namespace tmx
