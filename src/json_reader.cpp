#include <rapidjson/error/error.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include "json.h"
#include "unicode.h"

namespace tivorn::json {
namespace {

// Deeper documents are refused: the value type, its comparison and the
// writers all recurse, and a file of a million "[" must not crash the
// program at start-up.
constexpr std::size_t MAX_DEPTH = 1000;

constexpr unsigned PARSE_FLAGS =
    rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag |
    rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag |
    rapidjson::kParseStopWhenDoneFlag;

// Builds our Value from RapidJSON's events without recursion.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  bool Null() { return put(Value()); }
  bool Bool(bool b) { return put(Value(b)); }
  bool Int(int i) { return put(Value(i)); }
  bool Uint(unsigned u) { return put(Value(static_cast<long long>(u))); }
  bool Int64(std::int64_t i) { return put(Value(static_cast<long long>(i))); }
  bool Uint64(std::uint64_t u) {
    // Whole numbers beyond the integer range become floating-point values;
    // the users range-check every conversion to an integer field.
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return put(Value(static_cast<long long>(u)));
    return put(Value(static_cast<double>(u)));
  }
  bool Double(double d) { return put(Value(d)); }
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

  bool put(Value v) {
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
