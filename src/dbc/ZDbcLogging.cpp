/*
 * Turns a database event into one line of text. An event takes its time from the clock when it is
 * built, and AsString hands it to the caller's formatter or to the shared default one, which
 * writes the parts in a fixed order through a raw buffer.
 */
#include "src/dbc/ZDbcLogging.h"

#include <string>

#include "platform/classes/DateUtils.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

TZLoggingEvent::TZLoggingEvent(TZLoggingCategory Category, const RawByteString& Protocol,
                               const RawByteString& Msg, int ErrorCode, const RawByteString& Error)
    : FCategory(Category),
      FProtocol(Protocol),
      FMessage(Msg),
      FErrorCode(ErrorCode),
      FError(Error),
      FTimestamp(Now()) {}

RawByteString TZLoggingEvent::AsString(IZLoggingFormatter* LoggingFormatter) const {
  if (LoggingFormatter != nullptr) return LoggingFormatter->Format(*this);
  return DefaultLoggingFormatter()->Format(*this);
}

const char* LoggingCategoryWord(TZLoggingCategory Category) {
  switch (Category) {
    case lcConnect:
      return "Connect";
    case lcDisconnect:
      return "Disconnect";
    case lcTransaction:
      return "Transaction";
    case lcExecute:
      return "Execute";
    case lcPrepStmt:
      return "Prepare";
    case lcBindPrepStmt:
      return "Bind prepared";
    case lcExecPrepStmt:
      return "Execute prepared";
    case lcUnprepStmt:
      return "Unprepare prepared";
    // lcOther lands here, and so does a value outside the enum, so the result is never null.
    default:
      return "Other";
  }
}

RawByteString TZLoggingFormatter::Format(const TZLoggingEvent& LoggingEvent) {
  RawByteString Result;
  TRawBuff Buff;
  ToBuff(FormatDateTime("yyyy-mm-dd hh:nn:ss", LoggingEvent.Timestamp()), Buff, Result);
  ToBuff(" cat: ", Buff, Result);
  ToBuff(LoggingCategoryWord(LoggingEvent.Category()), Buff, Result);
  if (!LoggingEvent.Protocol().empty()) {
    ToBuff(", proto: ", Buff, Result);
    ToBuff(LoggingEvent.Protocol(), Buff, Result);
  }
  ToBuff(", msg: ", Buff, Result);
  ToBuff(LoggingEvent.Message(), Buff, Result);
  // Either sign of failure brings in both fields: code 0 with the text "lost" still gives ",
  // errcode: 0, error: lost".
  if (LoggingEvent.ErrorCode() != 0 || !LoggingEvent.Error().empty()) {
    ToBuff(", errcode: ", Buff, Result);
    ToBuff(std::to_string(LoggingEvent.ErrorCode()), Buff, Result);
    ToBuff(", error: ", Buff, Result);
    ToBuff(LoggingEvent.Error(), Buff, Result);
  }
  // ToBuff may leave the tail of the line in Buff, so without this flush the returned text could
  // end early.
  FlushBuff(Buff, Result);
  return Result;
}

TZLoggingFormatter* DefaultLoggingFormatter() {
  // Lives for the whole process; never released.
  static TZLoggingFormatter* const Formatter = new TZLoggingFormatter();
  return Formatter;
}

}  // namespace tmx
