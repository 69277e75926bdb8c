// JSON values as Tivorn's files hold them, the reader, and the two writers
// (configuration text and macro text) whose bytes are fixed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/platform.h"

namespace tivorn::json {

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
// Members in the order in which they were written or read; a name may occur
// more than once, and lookups find the last occurrence.
using Object = std::vector<Member>;

enum class Type { null, boolean, integer, floating, string, array, object };

// One JSON value. Integers are 64-bit; a whole number in a file that does not
// fit is read as a floating-point value, so every conversion of a number to
// an integer field has to check finiteness and range.
class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool is_null() const { return type() == Type::null; }
  bool is_bool() const { return type() == Type::boolean; }
  bool is_int() const { return type() == Type::integer; }
  bool is_double() const { return type() == Type::floating; }
  bool is_number() const { return is_int() || is_double(); }
  bool is_string() const { return type() == Type::string; }
  bool is_array() const { return type() == Type::array; }
  bool is_object() const { return type() == Type::object; }

  // Accessors throw std::bad_variant_access on the wrong kind.
  bool as_bool() const { return std::get<bool>(v_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
  double as_double() const { return std::get<double>(v_); }
  // Either kind of number as a double.
  double as_number() const { return is_int() ? static_cast<double>(as_int()) : as_double(); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // The last member named key of an object, or nullptr (also for non-objects).
  const Value* find(std::string_view key) const;
  // Appends a member to an object.
  Value& add(std::string key, Value value);

  friend bool operator==(const Value&, const Value&);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> v_;
};

// Raised by parse and read_file; what() says where and what went wrong.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Standard JSON in UTF-8 plus the bare words NaN, Infinity and -Infinity
// (RapidJSON also takes Inf, -Inf and -NaN). A number with a fraction or an
// exponent is floating-point, any other an integer. Invalid UTF-8, a
// byte-order mark, a number beyond the double range and nesting deeper than
// 1000 levels fail; the message names line and column (in characters).
Value parse(std::string_view text);

// Reads a whole file and parses it. Only a regular file of at most
// platform::MAX_USER_FILE_BYTES is read (never a folder, device or FIFO);
// anything else, and a file that cannot be read, fails with a
// std::runtime_error naming the path and the cause.
Value read_file(const std::filesystem::path& path);

// The shortest decimal text that reads back to the same double, in the form
// both writers use: "60.0", "0.0001", "1e-05", "1e+16", "NaN", "-Infinity".
std::string format_double(double value);

// Configuration text: 2-space indent, non-ASCII written as is.
// Both writers replace bytes that are not UTF-8 with U+FFFD so that what they
// write can always be read back.
std::string write_config(const Value& value);
// Macro text: 1-space indent, pure ASCII with \u escapes.
std::string write_macro(const Value& value);

// Line break of the platform: CR LF on Windows, LF elsewhere.
using platform::NEWLINE;

// Replaces the whole content of a file at once (platform::replace_file): a
// failed write leaves the old file as it was. Fails with a
// std::runtime_error naming the path and carrying the system's message.
void write_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace tivorn::json
