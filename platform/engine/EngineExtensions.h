// Browser extensions of the request contexts, where a back end carries them (the fake one): an
// extension loaded from a folder with the program's manifest, told to its handler, found by its
// identifier in the context that loaded it, and unloaded by the program.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/capi/EngineExtensionObjects.h"

namespace tmx::engine {

// Takes over the manifest's and the handler's references. Without a back end that carries
// extensions, or without a manifest, the handler is told the load failed.
void LoadExtension(int context, const std::u16string& root, cef_dictionary_value_t* manifest,
                   cef_extension_handler_t* handler);
bool HasExtension(int context, const std::u16string& id);
std::vector<std::u16string> ExtensionIds(int context);
// With one reference for the receiver; null when the context has no such extension.
cef_extension_t* GetExtension(int context, const std::u16string& id);

}  // namespace tmx::engine
