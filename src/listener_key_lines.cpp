#include "listener_key_lines.h"

#include <charconv>
#include <vector>

namespace tivorn {
namespace {

constexpr char KEY_LINE_MARK = '\x01';
constexpr char HEX[] = "0123456789abcdef";

void add_text(std::string& line, const std::optional<std::string>& text) {
  line += '\t';
  if (!text) return;
  line += '=';
  for (unsigned char c : *text) {
    line += HEX[c >> 4];
    line += HEX[c & 0xF];
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An absent field is empty; a present one is "=" and its value.
bool read_text(std::string_view field, std::optional<std::string>& text) {
  if (field.empty()) return true;
  if (field.front() != '=' || field.size() % 2 == 0) return false;
  std::string out;
  for (std::size_t i = 1; i < field.size(); i += 2) {
    const int high = hex_digit(field[i]);
    const int low = hex_digit(field[i + 1]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
  }
  text = std::move(out);
  return true;
}

bool read_number(std::string_view field, std::optional<long>& number) {
  if (field.empty()) return true;
  if (field.front() != '=') return false;
  long value = 0;
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data() + 1, end, value);
  if (ec != std::errc() || ptr != end || field.size() == 1) return false;
  number = value;
  return true;
}

}  // namespace

std::string key_line(const KeyEvent& key, bool pressed) {
  std::string line(1, KEY_LINE_MARK);
  line += pressed ? '+' : '-';
  add_text(line, key.name);
  line += '\t';
  if (key.vk) line += "=" + std::to_string(*key.vk);
  add_text(line, key.char_);
  add_text(line, key.plain);
  return line;
}

std::optional<std::pair<bool, KeyEvent>> parse_key_line(std::string_view line) {
  if (line.size() < 2 || line[0] != KEY_LINE_MARK || (line[1] != '+' && line[1] != '-'))
    return std::nullopt;
  std::vector<std::string_view> fields;
  std::size_t start = 2;
  while (start <= line.size()) {
    if (start == line.size() || line[start] != '\t') return std::nullopt;
    const std::size_t next = line.find('\t', start + 1);
    const std::size_t end = next == std::string_view::npos ? line.size() : next;
    fields.push_back(line.substr(start + 1, end - start - 1));
    if (next == std::string_view::npos) break;
    start = next;
  }
  if (fields.size() != 4) return std::nullopt;
  KeyEvent key;
  if (!read_text(fields[0], key.name) || !read_number(fields[1], key.vk) ||
      !read_text(fields[2], key.char_) || !read_text(fields[3], key.plain))
    return std::nullopt;
  return std::make_pair(line[1] == '+', std::move(key));
}

}  // namespace tivorn
