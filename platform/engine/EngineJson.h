// The engine's values as JSON and back (cef_parse_json, cef_write_json and the DevTools protocol's
// parameters).
#pragma once

#include <nlohmann/json.hpp>

#include "platform/engine/EngineValues.h"

namespace tmx::engine {

NodePtr NodeFromJson(const nlohmann::json& j);
// False when `n` holds a binary value and `options` (cef_json_writer_options_t) does not omit them.
bool JsonFromNode(const Node& n, int options, nlohmann::json& out);

}  // namespace tmx::engine
