// The simulated keyboard layouts behind the Text Input Sources and
// UCKeyTranslate: the US layout and the German one, each with its Shift,
// Option and Shift+Option levels and a few dead keys. Guess: the levels
// follow the printed Mac keyboards as far as the tests need them; where the
// real layouts differ in a character that no test names, the tables may too. Key codes are the
// places of the keys on an ANSI/ISO Mac keyboard (kVK_ANSI_*), the same for
// every layout; what they type is the layout's business.
#include <pthread.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim_world.h"

using tivorn::quartz_sim::Layout;
using tivorn::quartz_sim::world;

// The bytes of a layout's 'uchr' data, as far as the simulation needs them.
struct UCKeyboardLayout {
  Layout which;
};

struct __CFData : SimObject {
  const uint8_t* bytes = nullptr;
  CFIndex length = 0;
};

struct __TISInputSource : SimObject {
  __CFData layout_data;
};

namespace {

const UCKeyboardLayout us_layout{Layout::us};
const UCKeyboardLayout german_layout{Layout::german};

// What a key types at the levels plain, Shift, Option, Shift+Option. A text
// that starts with DEAD is a dead key whose accent follows.
constexpr char16_t DEAD = u'\x01';
using Levels = std::array<std::u16string, 4>;
using Table = std::map<uint16_t, Levels>;

Table us_table() {
  Table t = {
      {0x00, {u"a", u"A", u"å", u"Å"}}, {0x01, {u"s", u"S", u"ß", u"Í"}},
      {0x02, {u"d", u"D", u"∂", u"Î"}}, {0x03, {u"f", u"F", u"ƒ", u"Ï"}},
      {0x04, {u"h", u"H", u"˙", u"Ó"}}, {0x05, {u"g", u"G", u"©", u"˝"}},
      {0x06, {u"z", u"Z", u"Ω", u"¸"}}, {0x07, {u"x", u"X", u"≈", u"˛"}},
      {0x08, {u"c", u"C", u"ç", u"Ç"}}, {0x09, {u"v", u"V", u"√", u"◊"}},
      {0x0B, {u"b", u"B", u"∫", u"ı"}}, {0x0C, {u"q", u"Q", u"œ", u"Œ"}},
      {0x0D, {u"w", u"W", u"∑", u"„"}}, {0x0E, {u"e", u"E", u"\x01´", u"´"}},
      {0x0F, {u"r", u"R", u"®", u"‰"}}, {0x10, {u"y", u"Y", u"¥", u"Á"}},
      {0x11, {u"t", u"T", u"†", u"ˇ"}}, {0x12, {u"1", u"!", u"¡", u"⁄"}},
      {0x13, {u"2", u"@", u"™", u"€"}}, {0x14, {u"3", u"#", u"£", u"‹"}},
      {0x15, {u"4", u"$", u"¢", u"›"}}, {0x16, {u"6", u"^", u"§", u"ﬂ"}},
      {0x17, {u"5", u"%", u"∞", u"ﬁ"}}, {0x18, {u"=", u"+", u"≠", u"±"}},
      {0x19, {u"9", u"(", u"ª", u"·"}}, {0x1A, {u"7", u"&", u"¶", u"‡"}},
      {0x1B, {u"-", u"_", u"–", u"—"}}, {0x1C, {u"8", u"*", u"•", u"°"}},
      {0x1D, {u"0", u")", u"º", u"‚"}}, {0x1E, {u"]", u"}", u"‘", u"’"}},
      {0x1F, {u"o", u"O", u"ø", u"Ø"}}, {0x20, {u"u", u"U", u"\x01¨", u"¨"}},
      {0x21, {u"[", u"{", u"“", u"”"}}, {0x22, {u"i", u"I", u"\x01ˆ", u"ˆ"}},
      {0x23, {u"p", u"P", u"π", u"∏"}}, {0x25, {u"l", u"L", u"¬", u"Ò"}},
      {0x26, {u"j", u"J", u"∆", u"Ô"}}, {0x27, {u"'", u"\"", u"æ", u"Æ"}},
      {0x28, {u"k", u"K", u"˚", u""}},  {0x29, {u";", u":", u"…", u"Ú"}},
      {0x2A, {u"\\", u"|", u"«", u"»"}}, {0x2B, {u",", u"<", u"≤", u"¯"}},
      {0x2C, {u"/", u"?", u"÷", u"¿"}}, {0x2D, {u"n", u"N", u"\x01˜", u"˜"}},
      {0x2E, {u"m", u"M", u"µ", u"Â"}}, {0x2F, {u".", u">", u"≥", u"˘"}},
      {0x32, {u"`", u"~", u"\x01`", u"`"}},
      // Keys that type the same on every level.
      {0x31, {u" ", u" ", u" ", u" "}},
      {0x24, {u"\r", u"\r", u"\r", u"\r"}},
      {0x30, {u"\t", u"\t", u"\t", u"\t"}},
      {0x33, {u"\b", u"\b", u"\b", u"\b"}},
      {0x35, {u"\x1b", u"\x1b", u"\x1b", u"\x1b"}},
      {0x75, {u"\x7f", u"\x7f", u"\x7f", u"\x7f"}},
      {0x4C, {u"\x03", u"\x03", u"\x03", u"\x03"}},
      // The numeric keypad.
      {0x41, {u".", u".", u".", u"."}}, {0x43, {u"*", u"*", u"*", u"*"}},
      {0x45, {u"+", u"+", u"+", u"+"}}, {0x4B, {u"/", u"/", u"/", u"/"}},
      {0x4E, {u"-", u"-", u"-", u"-"}}, {0x51, {u"=", u"=", u"=", u"="}},
      // Guess: Clear, the arrows, the block above them and the function keys
      // give the ASCII control codes of the classic Mac character set.
      {0x47, {u"\x1b", u"\x1b", u"\x1b", u"\x1b"}},
      {0x7B, {u"\x1c", u"\x1c", u"\x1c", u"\x1c"}}, {0x7C, {u"\x1d", u"\x1d", u"\x1d", u"\x1d"}},
      {0x7E, {u"\x1e", u"\x1e", u"\x1e", u"\x1e"}}, {0x7D, {u"\x1f", u"\x1f", u"\x1f", u"\x1f"}},
      {0x73, {u"\x01", u"\x01", u"\x01", u"\x01"}}, {0x77, {u"\x04", u"\x04", u"\x04", u"\x04"}},
      {0x74, {u"\x0b", u"\x0b", u"\x0b", u"\x0b"}}, {0x79, {u"\x0c", u"\x0c", u"\x0c", u"\x0c"}},
      {0x72, {u"\x05", u"\x05", u"\x05", u"\x05"}},
  };
  const uint16_t keypad_digits[] = {0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5B, 0x5C};
  for (int i = 0; i < 10; ++i) {
    const std::u16string digit(1, static_cast<char16_t>(u'0' + i));
    t[keypad_digits[i]] = {digit, digit, digit, digit};
  }
  const uint16_t function_keys[] = {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D,
                                    0x67, 0x6F, 0x69, 0x6B, 0x71, 0x6A, 0x40, 0x4F, 0x50, 0x5A};
  for (uint16_t key : function_keys) t[key] = {u"\x10", u"\x10", u"\x10", u"\x10"};
  return t;
}

// The German layout: Y and Z change places, the umlauts and ß take the
// places of punctuation, and Option reaches @, €, brackets and braces.
Table german_table() {
  Table t = us_table();
  const Table changes = {
      {0x06, {u"y", u"Y", u"¥", u"‡"}},  {0x10, {u"z", u"Z", u"Ω", u"ˇ"}},
      {0x0E, {u"e", u"E", u"€", u"‰"}},  {0x25, {u"l", u"L", u"@", u"ﬂ"}},
      {0x12, {u"1", u"!", u"¡", u"¬"}},  {0x13, {u"2", u"\"", u"“", u"”"}},
      {0x14, {u"3", u"§", u"¶", u"#"}},  {0x15, {u"4", u"$", u"¢", u"£"}},
      {0x17, {u"5", u"%", u"[", u"\x01"}}, {0x16, {u"6", u"&", u"]", u"^"}},
      {0x1A, {u"7", u"/", u"|", u"\\"}}, {0x1C, {u"8", u"(", u"{", u"˜"}},
      {0x19, {u"9", u")", u"}", u"·"}},  {0x1D, {u"0", u"=", u"≠", u"¯"}},
      {0x1B, {u"ß", u"?", u"¿", u"˙"}},  {0x18, {u"\x01´", u"\x01`", u"'", u"˚"}},
      {0x21, {u"ü", u"Ü", u"•", u"°"}},  {0x29, {u"ö", u"Ö", u"œ", u"Œ"}},
      {0x27, {u"ä", u"Ä", u"æ", u"Æ"}},  {0x1E, {u"+", u"*", u"±", u""}},
      {0x2A, {u"#", u"'", u"‘", u"’"}},  {0x2B, {u",", u";", u"∞", u"˛"}},
      {0x2F, {u".", u":", u"…", u"÷"}},  {0x2C, {u"-", u"_", u"–", u"—"}},
      {0x32, {u"<", u">", u"≤", u"≥"}},  {0x0A, {u"\x01^", u"°", u"„", u"“"}},
      {0x2D, {u"n", u"N", u"\x01~", u"˜"}},
  };
  for (const auto& [key, levels] : changes) t[key] = levels;
  t[0x17][3] = u"";  // nothing on Shift+Option+5
  return t;
}

const Table& table_of(Layout layout) {
  static const Table us = us_table();
  static const Table german = german_table();
  return layout == Layout::german ? german : us;
}

// An accent and the letter after it, as one character where the pair has one.
char16_t compose(char16_t accent, char16_t base) {
  static const std::map<std::pair<char16_t, char16_t>, char16_t> pairs = {
      {{u'´', u'a'}, u'á'}, {{u'´', u'e'}, u'é'}, {{u'´', u'o'}, u'ó'}, {{u'´', u'u'}, u'ú'},
      {{u'`', u'a'}, u'à'}, {{u'`', u'e'}, u'è'}, {{u'^', u'a'}, u'â'}, {{u'^', u'e'}, u'ê'},
      {{u'ˆ', u'a'}, u'â'}, {{u'ˆ', u'e'}, u'ê'}, {{u'¨', u'a'}, u'ä'}, {{u'¨', u'o'}, u'ö'},
      {{u'¨', u'u'}, u'ü'}, {{u'˜', u'n'}, u'ñ'}, {{u'~', u'n'}, u'ñ'},
  };
  auto it = pairs.find({accent, base});
  return it == pairs.end() ? 0 : it->second;
}

// Newer macOS stops a program whose other threads ask the Text Input
// Sources anything (dispatch_assert_queue in HIToolbox); so does this.
void require_main_thread(const char* function) {
  if (pthread_main_np()) return;
  std::fprintf(stderr, "simulated Quartz: %s called off the main thread\n", function);
  std::abort();
}

struct Observer {
  const void* observer;
  CFNotificationCallback callback;
  CFStringRef name;
};
std::mutex observers_mutex;
std::vector<Observer> observers;  // for the life of the process, as in a real one

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

extern "C" {

const CFStringRef kTISPropertyUnicodeKeyLayoutData =
    reinterpret_cast<CFStringRef>(&kTISPropertyUnicodeKeyLayoutData);

const CFStringRef kTISNotifySelectedKeyboardInputSourceChanged =
    reinterpret_cast<CFStringRef>(&kTISNotifySelectedKeyboardInputSourceChanged);

const uint8_t* CFDataGetBytePtr(CFDataRef data) { return data ? data->bytes : nullptr; }
CFIndex CFDataGetLength(CFDataRef data) { return data ? data->length : 0; }

struct __CFNotificationCenter {};

CFNotificationCenterRef CFNotificationCenterGetDistributedCenter(void) {
  static __CFNotificationCenter center;
  return &center;
}

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name, const void*,
                                     CFNotificationSuspensionBehavior) {
  if (center != CFNotificationCenterGetDistributedCenter() || !callback) return;
  std::lock_guard lock(observers_mutex);
  observers.push_back({observer, callback, name});
}

// Guess: a copied input source keeps the layout that was current when it was
// copied, also after the user switches layouts.
TISInputSourceRef TISCopyCurrentKeyboardLayoutInputSource(void) {
  require_main_thread("TISCopyCurrentKeyboardLayoutInputSource");
  auto& w = world();
  std::lock_guard lock(w.mutex);
  auto* source = new __TISInputSource;
  source->layout_data.bytes =
      reinterpret_cast<const uint8_t*>(w.layout == Layout::german ? &german_layout : &us_layout);
  source->layout_data.length = sizeof(UCKeyboardLayout);
  return source;
}

void* TISGetInputSourceProperty(TISInputSourceRef source, CFStringRef key) {
  require_main_thread("TISGetInputSourceProperty");
  if (!source || key != kTISPropertyUnicodeKeyLayoutData) return nullptr;
  return &source->layout_data;
}

// Guess: any keyboard type will do; the simulated layouts type the same on
// every keyboard.
uint8_t LMGetKbdType(void) {
  require_main_thread("LMGetKbdType");
  return 40;
}

OSStatus UCKeyTranslate(const UCKeyboardLayout* layout, uint16_t key, uint16_t action,
                        uint32_t modifiers, uint32_t, OptionBits options, uint32_t* dead_key_state,
                        UniCharCount max, UniCharCount* actual, UniChar out[]) {
  constexpr OSStatus paramErr = -50;
  if (!layout || !actual || !dead_key_state) return paramErr;
  *actual = 0;
  // Guess: releasing a key types nothing.
  if (action == kUCKeyActionUp) return 0;

  const bool shift = modifiers & (shiftKey >> 8);
  const bool caps = modifiers & (alphaLock >> 8);
  const bool option = modifiers & (optionKey >> 8);
  const bool control = modifiers & (controlKey >> 8);
  const Table& table = table_of(layout->which);
  auto it = table.find(key);
  std::u16string typed;
  if (it != table.end()) typed = it->second[(shift ? 1 : 0) + (option ? 2 : 0)];

  bool dead = !typed.empty() && typed[0] == DEAD;
  if (dead) typed.erase(0, 1);
  if (dead && !(options & kUCKeyTranslateNoDeadKeysMask)) {
    if (*dead_key_state == 0) {
      *dead_key_state = typed.empty() ? 1 : typed[0];
      return 0;  // the accent waits for the next key
    }
  }
  // Guess: Caps Lock gives the Latin letters their capital, Shift or not.
  if (caps && typed.size() == 1 && is_ascii_letter(typed[0]) && typed[0] >= u'a')
    typed[0] = static_cast<char16_t>(typed[0] - u'a' + u'A');
  // Guess: Control turns a letter into its control character; Command
  // changes nothing.
  if (control && typed.size() == 1 && is_ascii_letter(typed[0]))
    typed[0] = static_cast<char16_t>((typed[0] | 0x20) - u'a' + 1);

  if (*dead_key_state != 0) {
    const auto accent = static_cast<char16_t>(*dead_key_state);
    *dead_key_state = 0;
    if (typed == u" ") {
      typed = std::u16string(1, accent);
    } else if (typed.size() == 1 && compose(accent, typed[0])) {
      typed = std::u16string(1, compose(accent, typed[0]));
    } else {
      typed = accent + typed;
    }
  }
  const UniCharCount n = std::min<UniCharCount>(max, typed.size());
  for (UniCharCount i = 0; i < n; ++i) out[i] = typed[i];
  *actual = n;
  return 0;
}

}  // extern "C"

namespace tivorn::quartz_sim {

void announce_layout_change() {
  require_main_thread("the input source notification");
  std::vector<Observer> now;
  {
    std::lock_guard lock(observers_mutex);
    now = observers;
  }
  for (const Observer& o : now)
    if (o.name == kTISNotifySelectedKeyboardInputSourceChanged)
      o.callback(CFNotificationCenterGetDistributedCenter(), const_cast<void*>(o.observer),
                 kTISNotifySelectedKeyboardInputSourceChanged, nullptr, nullptr);
}

}  // namespace tivorn::quartz_sim
