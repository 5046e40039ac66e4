// Logging of database activity: the event, its categories, listeners,
// objects that build their own events, and the default one-line formatter.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/classes/RefCounted.h"
#include "platform/classes/Types.h"

namespace tmx {

enum TZLoggingCategory : int {
  lcConnect = 0,
  lcDisconnect = 1,
  lcTransaction = 2,
  lcExecute = 3,
  lcOther = 4,
  lcPrepStmt = 5,
  lcBindPrepStmt = 6,
  lcExecPrepStmt = 7,
  lcUnprepStmt = 8
};

class IZLoggingFormatter;

// One logged database action. Lives only for one dispatch; listeners copy
// what they want to keep.
class TZLoggingEvent {
 public:
  TZLoggingEvent(TZLoggingCategory Category, const RawByteString& Protocol, const RawByteString& Msg,
                 int ErrorCode, const RawByteString& Error);

  TZLoggingCategory Category() const { return FCategory; }
  const RawByteString& Protocol() const { return FProtocol; }
  const RawByteString& Message() const { return FMessage; }
  int ErrorCode() const { return FErrorCode; }
  const RawByteString& Error() const { return FError; }
  TDateTime Timestamp() const { return FTimestamp; }
  // For tests and replays: the time the event claims.
  void SetTimestamp(TDateTime Value) { FTimestamp = Value; }

  // The event as one line, by LoggingFormatter or by the default formatter.
  RawByteString AsString(IZLoggingFormatter* LoggingFormatter = nullptr) const;

 private:
  TZLoggingCategory FCategory;
  RawByteString FProtocol;
  RawByteString FMessage;
  int FErrorCode;
  RawByteString FError;
  TDateTime FTimestamp;
};

using TZLoggingEventPtr = std::unique_ptr<TZLoggingEvent>;

// Receives every event while registered with the driver manager.
class IZLoggingListener : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("53559F5F-AC22-4DDC-B2EA-45D21ADDD2D4");
  virtual void LogEvent(TZLoggingEvent* Event) = 0;
};

// An object that builds its own event for a category (or none).
class IZLoggingObject : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("67681CC9-53D4-4350-B6C0-423ECFD88B48");
  virtual TZLoggingEventPtr CreateLogEvent(TZLoggingCategory Category) = 0;
};

class IZLoggingFormatter : public virtual IInterface {
 public:
  virtual RawByteString Format(const TZLoggingEvent& LoggingEvent) = 0;
};

// "yyyy-mm-dd hh:nn:ss cat: Execute, proto: mysql, msg: ..., errcode: 1, error: ..."
class TZLoggingFormatter : public RefCounted, public IZLoggingFormatter {
 public:
  TZLoggingFormatter() = default;
  RawByteString Format(const TZLoggingEvent& LoggingEvent) override;
};

// The process-wide default formatter.
TZLoggingFormatter* DefaultLoggingFormatter();

// The word of a category in the formatted line.
const char* LoggingCategoryWord(TZLoggingCategory Category);

}  // namespace tmx
