/*
 * Creates, hands out and drops one driver under a single mutex, so concurrent callers register it
 * once; a Register that follows an Unregister calls the creator again.
 */
#include "src/dbc/ZDbcDriverRegistration.h"

namespace tmx {

void TZDriverRegistration::Register() {
  std::lock_guard<std::mutex> Lock(FMutex);
  if (FDriver) return;
  FDriver = FCreate();
  DriverManager()->RegisterDriver(FDriver);
}

void TZDriverRegistration::Unregister() {
  std::lock_guard<std::mutex> Lock(FMutex);
  if (!FDriver) return;
  if (IZDriverManager* Manager = DriverManager()) Manager->DeregisterDriver(FDriver);
  FDriver.reset();
}

Ref<IZDriver> TZDriverRegistration::Driver() {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FDriver;
}

}  // namespace tmx
