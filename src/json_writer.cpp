#include <cmath>
#include <string>

#include "json.h"
#include "number_text.h"
#include "unicode.h"

namespace tivorn::json {
namespace {

constexpr char HEX[] = "0123456789abcdef";

void append_u_escape(std::string& out, unsigned unit) {
  out += "\\u";
  out += HEX[(unit >> 12) & 0xF];
  out += HEX[(unit >> 8) & 0xF];
  out += HEX[(unit >> 4) & 0xF];
  out += HEX[unit & 0xF];
}

struct Style {
  int indent;
  bool ascii_only;
};

void append_string(std::string& out, std::string_view text, const Style& style) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = unicode::next(text, pos);
    // Bytes that are not UTF-8 cannot be written as they are without making
    // the whole file unreadable, so they become the replacement character.
    if (cp == unicode::INVALID) cp = 0xFFFD;
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      default: break;
    }
    if (cp < 0x20 || (style.ascii_only && cp >= 0x7F)) {
      if (cp >= 0x10000) {
        const char32_t v = cp - 0x10000;
        append_u_escape(out, 0xD800 + (v >> 10));
        append_u_escape(out, 0xDC00 + (v & 0x3FF));
      } else {
        append_u_escape(out, cp);
      }
    } else {
      unicode::append(out, cp);
    }
  }
  out += '"';
}

void append_line_start(std::string& out, const Style& style, int level) {
  out += NEWLINE;
  out.append(static_cast<std::size_t>(style.indent * level), ' ');
}

void append_value(std::string& out, const Value& value, const Style& style, int level) {
  switch (value.type()) {
    case Type::null: out += "null"; return;
    case Type::boolean: out += value.as_bool() ? "true" : "false"; return;
    case Type::integer: out += std::to_string(value.as_int()); return;
    case Type::floating: out += format_double(value.as_double()); return;
    case Type::string: append_string(out, value.as_string(), style); return;
    case Type::array: {
      const Array& items = value.as_array();
      if (items.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ',';
        append_line_start(out, style, level + 1);
        append_value(out, items[i], style, level + 1);
      }
      append_line_start(out, style, level);
      out += ']';
      return;
    }
    case Type::object: {
      const Object& members = value.as_object();
      if (members.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ',';
        append_line_start(out, style, level + 1);
        append_string(out, members[i].first, style);
        out += ": ";
        append_value(out, members[i].second, style, level + 1);
      }
      append_line_start(out, style, level);
      out += '}';
      return;
    }
  }
}

}  // namespace

std::string format_double(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

  // Shortest round-trip digits and the power of ten of the first one: the
  // exponent of the form "d[.ddd]e±XX".
  const number_text::Digits shortest = number_text::shortest(value);
  const std::string& digits = shortest.digits;
  const int exponent = shortest.point - 1;

  std::string out = std::signbit(value) ? "-" : "";
  if (exponent < -4 || exponent >= 16) {
    // "1e-05", "1.5e-07", "1e+16": at least two exponent digits, as printf
    // writes them.
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, whole);
      out += '.';
      out.append(digits, whole);
    }
  }
  return out;
}

std::string write_config(const Value& value) {
  std::string out;
  append_value(out, value, Style{2, false}, 0);
  return out;
}

std::string write_macro(const Value& value) {
  std::string out;
  append_value(out, value, Style{1, true}, 0);
  return out;
}

void write_text_file(const std::filesystem::path& path, std::string_view text) {
  platform::replace_file(path, text);
}

}  // namespace tivorn::json
