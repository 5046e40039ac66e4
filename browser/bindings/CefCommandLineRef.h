// Wrapper of an engine command line; the switch map and the argument lists
// are turned into the platform's string lists.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

class TCefCommandLineRef : public TCefBaseRefCountedRef, public ICefCommandLine {
 public:
  explicit TCefCommandLineRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefCommandLine> UnWrap(void* aData);
  // A new empty command line, and the process's own one (null when the
  // engine library is not loaded).
  static Ref<ICefCommandLine> New();
  static Ref<ICefCommandLine> Global();

  bool IsValid() override;
  bool IsReadOnly() override;
  Ref<ICefCommandLine> Copy() override;
  void InitFromArgv(int aArgc, const char* const* aArgv) override;
  void InitFromString(const std::string& aCommandLine) override;
  void Reset() override;
  std::string GetCommandLineString() override;
  void GetArgv(TStrings* aArgs) override;
  std::string GetProgram() override;
  void SetProgram(const std::string& aProg) override;
  bool HasSwitches() override;
  bool HasSwitch(const std::string& aName) override;
  std::string GetSwitchValue(const std::string& aName) override;
  // One line per switch: name, the list's name-value separator and value;
  // the name or the value alone when the other is empty.
  bool GetSwitches(TStrings* aSwitches) override;
  // Names and values in two parallel lists (empty ones included).
  bool GetSwitches(TStringList* aSwitchKeys, TStringList* aSwitchValues) override;
  void AppendSwitch(const std::string& aName) override;
  void AppendSwitchWithValue(const std::string& aName, const std::string& aValue) override;
  bool HasArguments() override;
  void GetArguments(TStrings* aArguments) override;
  void AppendArgument(const std::string& aArgument) override;
  void PrependWrapper(const std::string& aWrapper) override;

 protected:
  ~TCefCommandLineRef() override = default;

 private:
  cef_command_line_t* CommandLine() const { return DataAs<cef_command_line_t>(); }
  Ref<ICefStringMap> ReadSwitches();
};

}  // namespace tmx
