// Reading the fields of the browser's DevTools messages with their types and ranges checked. The
// browser is an outside process: a field of another type than the protocol's, or a number out of the
// range the code reading it can hold, is not trusted. Every read goes through Field/As below, which
// throw BadMessage for such a field; the message is then dropped whole, and logged once, where it was
// received (DevToolsClient), so that no half of it acts.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace tmx::engine::chromium {

using Json = nlohmann::json;

// A message of the browser that does not fit the protocol.
class BadMessage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace fields_detail {

[[noreturn]] inline void Misfit(const std::string& what) {
  throw BadMessage(what);
}

template <class T>
T Convert(const Json& value, const char* key, T fallback) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) Misfit(std::string("\"") + key + "\" is no string");
    return value.get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) Misfit(std::string("\"") + key + "\" is no boolean");
    return value.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (value.is_number_unsigned()) {
      if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max()))
        Misfit(std::string("\"") + key + "\" is out of range");
      return static_cast<T>(value.get<uint64_t>());
    }
    if (!value.is_number_integer()) Misfit(std::string("\"") + key + "\" is no integer");
    const int64_t n = value.get<int64_t>();
    if (n < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        (n > 0 && static_cast<uint64_t>(n) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
      Misfit(std::string("\"") + key + "\" is out of range");
    return static_cast<T>(n);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) Misfit(std::string("\"") + key + "\" is no number");
    return value.get<T>();
  } else {
    static_assert(std::is_same_v<T, Json>, "a field is a string, a boolean, a number or JSON");
    // A JSON fallback names the kind wanted: an object, an array, or (null) any.
    if ((fallback.is_object() && !value.is_object()) || (fallback.is_array() && !value.is_array()))
      Misfit(std::string("\"") + key + "\" is no " + (fallback.is_object() ? "object" : "array"));
    return value;
  }
}

}  // namespace fields_detail

// The field `key` of `object`: `fallback` when it is absent or null, its value when it has the
// fallback's type (and, for integers, fits in it); BadMessage otherwise, and when `object` is none.
template <class T>
T Field(const Json& object, const char* key, T fallback) {
  if (!object.is_object()) fields_detail::Misfit(std::string("no object holds \"") + key + "\"");
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  return fields_detail::Convert<T>(*it, key, std::move(fallback));
}

inline std::string Field(const Json& object, const char* key, const char* fallback) {
  return Field<std::string>(object, key, std::string(fallback));
}

// The same for an integer that must lie within [low, high].
template <std::integral T>
T FieldIn(const Json& object, const char* key, T fallback, T low, T high) {
  const T n = Field<T>(object, key, fallback);
  if (n < low || n > high) fields_detail::Misfit(std::string("\"") + key + "\" is out of range");
  return n;
}

// A line or column the protocol counts from 0, counted from 1 (a number past what an int holds then
// does not fit).
inline int OneBased(const Json& object, const char* key) {
  return FieldIn<int>(object, key, 0, 0, std::numeric_limits<int>::max() - 1) + 1;
}

// A count the protocol sends as a number, whole or not (bytes, say), within [0, high]. A whole number
// is read exactly, as an integer; one with a fraction is read as its whole part, and only below 2^53,
// where a double still tells every whole number apart (past it, the count the browser meant is not
// known). The default bound keeps a hundred times any count within an int64.
constexpr int64_t kMaxCount = std::numeric_limits<int64_t>::max() / 100;
inline int64_t CountField(const Json& object, const char* key, int64_t high = kMaxCount) {
  const auto out_of_range = [key] { fields_detail::Misfit(std::string("\"") + key + "\" is out of range"); };
  const Json value = Field(object, key, Json());
  if (value.is_null()) return 0;
  int64_t n = 0;
  if (value.is_number_float()) {
    constexpr double kExactBelow = 9007199254740992.0;  // 2^53
    const double d = value.get<double>();
    if (!std::isfinite(d) || d < 0 || d >= kExactBelow) out_of_range();
    n = static_cast<int64_t>(d);
  } else {
    n = fields_detail::Convert<int64_t>(value, key, 0);
  }
  if (n < 0 || n > high) out_of_range();
  return n;
}

// An element of an array (or any value) read as T, checked in the same way.
template <class T>
T As(const Json& value) {
  return fields_detail::Convert<T>(value, "element", T{});
}

}  // namespace tmx::engine::chromium
