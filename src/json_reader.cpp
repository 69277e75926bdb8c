#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "json.h"
#include "number_text.h"
#include "unicode.h"

namespace tivorn::json {
namespace {

// Deeper documents are refused: the value type, its comparison and the
// writers all recurse, and a file of a million "[" must not crash the
// program at start-up.
constexpr std::size_t MAX_DEPTH = 1000;

// Numbers arrive as text and are converted here: RapidJSON 1.1.0's own
// conversion gets long numbers wrong (0.184467440737095516159 came out
// negative, 1.8e308 as NaN) and takes "NaNe5" and "NaN.5" as numbers.
constexpr unsigned PARSE_FLAGS =
    rapidjson::kParseNanAndInfFlag | rapidjson::kParseNumbersAsStringsFlag |
    rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag |
    rapidjson::kParseStopWhenDoneFlag;

// A number as RapidJSON checked it: a JSON number, or NaN, Inf or Infinity
// with an optional "-" (after which RapidJSON also lets a fraction or an
// exponent through). Gives nullptr and sets value, or gives the error text
// for a text that is no number or lies beyond the double range.
const char* convert_number(std::string_view text, Value& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view body = text.substr(negative ? 1 : 0);
  constexpr double inf = std::numeric_limits<double>::infinity();
  if (body == "NaN") {
    value = Value(std::numeric_limits<double>::quiet_NaN());
    return nullptr;
  }
  if (body == "Inf" || body == "Infinity") {
    value = Value(negative ? -inf : inf);
    return nullptr;
  }
  if (body.empty() || body[0] < '0' || body[0] > '9') return "ungültiger Wert";
  const char* const first = text.data();
  const char* const last = text.data() + text.size();
  if (body.find_first_of(".eE") == std::string_view::npos) {
    std::int64_t whole = 0;
    const auto [end, error] = std::from_chars(first, last, whole);
    if (error == std::errc() && end == last) {
      value = Value(static_cast<long long>(whole));
      return nullptr;
    }
    // Whole numbers beyond 64 bits become floating-point values; the users
    // range-check every conversion to an integer field.
  }
  // A number below the smallest double reads as zero of its sign.
  const number_text::Parsed number = number_text::parse_double(text);
  if (number.reading == number_text::Reading::too_large) return "Zahl zu groß";
  if (number.reading == number_text::Reading::invalid) return "ungültiger Wert";
  value = Value(number.value);
  return nullptr;
}

// Builds our Value from RapidJSON's events without recursion.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  bool Null() { return put(Value()); }
  bool Bool(bool b) { return put(Value(b)); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    Value number;
    if (const char* error = convert_number(std::string_view(s, n), number)) {
      own_error_ = error;
      return false;
    }
    return put(std::move(number));
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    std::string text(s, n);
    if (!check_text(text)) return false;
    return put(Value(std::move(text)));
  }
  bool StartObject() { return open(Value(Object{})); }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    std::string text(s, n);
    if (!check_text(text)) return false;
    stack_.back().key = std::move(text);
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(Value(Array{})); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  Value take_result() { return std::move(root_); }
  // Set when this handler stopped the parse itself.
  const std::optional<std::string>& own_error() const { return own_error_; }

 private:
  struct Frame {
    Value container;
    std::string key;
  };

  // Out of line: inlined into the handlers, GCC 12 takes the moved variant
  // for uninitialized (-Wmaybe-uninitialized, a false positive).
  [[gnu::noinline]] bool put(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
    } else if (Frame& top = stack_.back(); top.container.is_array()) {
      top.container.as_array().push_back(std::move(v));
    } else {
      top.container.add(std::move(top.key), std::move(v));
    }
    return true;
  }
  bool open(Value container) {
    if (stack_.size() >= MAX_DEPTH) {
      own_error_ = "zu tief verschachtelt (mehr als " + std::to_string(MAX_DEPTH) + " Ebenen)";
      return false;
    }
    stack_.push_back(Frame{std::move(container), {}});
    return true;
  }
  bool close() {
    Value done = std::move(stack_.back().container);
    stack_.pop_back();
    return put(std::move(done));
  }
  // Raw bytes are validated by RapidJSON, but a \u escape of a lone
  // surrogate still decodes to bytes that are not UTF-8.
  bool check_text(std::string_view text) {
    if (unicode::first_invalid(text) == std::string_view::npos) return true;
    own_error_ = "ungültiges \\u-Escape: einzelnes Surrogat";
    return false;
  }

  std::vector<Frame> stack_;
  Value root_;
  std::optional<std::string> own_error_;
};

const char* describe(rapidjson::ParseErrorCode code) {
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty: return "kein JSON-Wert (Text ist leer)";
    case rapidjson::kParseErrorDocumentRootNotSingular: return "nach dem JSON-Wert folgt weiterer Text";
    case rapidjson::kParseErrorValueInvalid: return "ungültiger Wert";
    case rapidjson::kParseErrorObjectMissName: return "Schlüssel in Anführungszeichen erwartet";
    case rapidjson::kParseErrorObjectMissColon: return "Doppelpunkt erwartet";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket: return "Komma oder „}“ erwartet";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket: return "Komma oder „]“ erwartet";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex: return "ungültige Hex-Ziffern im \\u-Escape";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid: return "ungültiges Surrogatpaar im \\u-Escape";
    case rapidjson::kParseErrorStringEscapeInvalid: return "ungültiges Escape oder Steuerzeichen in einer Zeichenkette";
    case rapidjson::kParseErrorStringMissQuotationMark: return "schließendes Anführungszeichen fehlt";
    case rapidjson::kParseErrorStringInvalidEncoding: return "kein gültiges UTF-8";
    case rapidjson::kParseErrorNumberTooBig: return "Zahl zu groß";
    case rapidjson::kParseErrorNumberMissFraction: return "Ziffern nach dem Dezimalpunkt fehlen";
    case rapidjson::kParseErrorNumberMissExponent: return "Ziffern im Exponenten fehlen";
    default: return "Syntaxfehler";
  }
}

// Line and column (both from 1, the column in characters) of a byte offset
// into text whose bytes before the offset are valid UTF-8.
[[noreturn]] void fail_at(std::string_view text, std::size_t offset, std::string_view what) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  std::size_t column = 1;
  for (std::size_t i = line_start; i < offset; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  throw ParseError("JSON-Fehler in Zeile " + std::to_string(line) + ", Spalte " +
                   std::to_string(column) + ": " + std::string(what));
}

}  // namespace

Value parse(std::string_view text) {
  // The files are UTF-8 without a byte-order mark; one at the start means
  // another program wrote the file, and it is refused rather than skipped.
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    fail_at(text, 0, "Byte-Order-Mark (BOM) am Anfang ist nicht erlaubt");
  if (std::size_t bad = unicode::first_invalid(text); bad != std::string_view::npos) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[bad]));
    fail_at(text, bad, std::string("kein gültiges UTF-8 (Byte ") + byte + ")");
  }

  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  Builder builder;
  rapidjson::ParseResult result = reader.Parse<PARSE_FLAGS>(stream, builder);
  if (result.IsError()) {
    if (builder.own_error()) fail_at(text, result.Offset(), *builder.own_error());
    fail_at(text, result.Offset(), describe(result.Code()));
  }
  // Stopping after the first value lets us see what follows it, NUL bytes
  // included, which a NUL-terminated view of the stream would hide.
  for (std::size_t pos = stream.Tell(); pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
      fail_at(text, pos, describe(rapidjson::kParseErrorDocumentRootNotSingular));
  }
  return builder.take_result();
}

Value read_file(const std::filesystem::path& path) {
  return parse(platform::read_user_file(path));
}

}  // namespace tivorn::json
