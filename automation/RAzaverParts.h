// Registers the program's console window and script file holder as the parts
// the automation component creates (RAzaverParts()).
#pragma once

namespace tmx {

void InstallRAzaverParts();

}  // namespace tmx
