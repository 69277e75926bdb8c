// The uinput facility without a kernel: its frames go to pipes and are read
// back, so each test sees exactly the events a device would have received.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "input/uinput/uinput_device.h"
#include "input/uinput/uinput_facility.h"

namespace tivorn::input::uinput {
namespace {

using Events = std::vector<Event>;

constexpr Event SYN{EV_SYN, SYN_REPORT, 0};

Event key(std::uint16_t code, std::int32_t value) { return Event{EV_KEY, code, value}; }

// The read end of a pipe whose write end a sink writes to.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
    read_ = fds[0];
    write_ = fds[1];
  }
  ~Pipe() {
    ::close(read_);
    ::close(write_);
  }
  std::unique_ptr<EventSink> sink() const { return std::make_unique<FdSink>(write_); }
  // Everything written so far.
  Events take() {
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(read_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return decode_events(bytes);
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

// A small layout of our own: lower case plain, upper case with Shift, '@'
// with Alt Gr, '|' with Alt Gr and Shift.
class TableKeys : public CharacterKeys {
 public:
  std::optional<Stroke> find(char32_t c) override {
    if (c >= U'a' && c <= U'z') return Stroke{letter(c - U'a'), {}};
    if (c >= U'A' && c <= U'Z') return Stroke{letter(c - U'A'), {KEY_LEFTSHIFT}};
    if (c == U'@') return Stroke{KEY_Q, {KEY_RIGHTALT}};
    if (c == U'|') return Stroke{KEY_102ND, {KEY_RIGHTALT, KEY_LEFTSHIFT}};
    return std::nullopt;
  }

 private:
  static std::uint16_t letter(char32_t i) {
    static const std::uint16_t codes[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G,
                                          KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M, KEY_N,
                                          KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U,
                                          KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    return codes[i];
  }
};

struct UinputFacilityTest : testing::Test {
  Pipe pointer;
  Pipe keyboard;
  std::unique_ptr<UinputFacility> facility = make();

  std::unique_ptr<UinputFacility> make(Sources sources = {}) {
    auto f = std::make_unique<UinputFacility>(pointer.sink(), keyboard.sink(),
                                              std::make_unique<TableKeys>(), std::move(sources));
    f->set_layout(Layout{0, 0, 1920, 1080});
    return f;
  }

  template <typename F>
  static std::string failure_of(F f) {
    try {
      f();
    } catch (const Error& e) {
      return e.what();
    }
    return "(no failure)";
  }
};

// The compositor puts an axis value v at origin + v * size / 65536 (libinput
// scales by the axis range, max - min + 1): every pixel must come back as
// itself, and points outside go to the nearest edge pixel.
TEST(UinputAxis, EveryPixelMapsBackToItself) {
  for (int size : {1, 2, 3, 640, 1080, 1366, 1920, 2560, 3840, 7680, 65536}) {
    for (int origin : {0, -1920, 1280}) {
      for (int pixel = 0; pixel < size; pixel += (size > 4000 ? 7 : 1)) {
        const std::int32_t v = axis_value(origin + pixel, origin, size);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, AXIS_MAX);
        ASSERT_EQ(static_cast<long long>(v) * size / 65536, pixel)
            << "size " << size << " origin " << origin << " pixel " << pixel;
      }
    }
  }
  EXPECT_EQ(axis_value(-50, 0, 1920), axis_value(0, 0, 1920));
  EXPECT_EQ(axis_value(1920, 0, 1920), axis_value(1919, 0, 1920));
  EXPECT_EQ(axis_value(2147483647, -2147483647, 1920), axis_value(1919, 0, 1920));
  EXPECT_EQ(axis_value(-2147483647 - 1, 0, 1920), axis_value(0, 0, 1920));
  EXPECT_EQ(axis_value(0, 0, 0), 32768);  // a layout without size: the middle
}

TEST_F(UinputFacilityTest, MovesAreScaledToTheLayoutWithItsOrigin) {
  facility->set_layout(Layout{-1280, 0, 3200, 1024});
  facility->move_pointer(-1280, 0);
  facility->move_pointer(1919, 1023);
  facility->move_pointer(5000, -7);  // outside: the nearest pixel
  EXPECT_EQ(pointer.take(), (Events{{EV_ABS, ABS_X, 10}, {EV_ABS, ABS_Y, 32}, SYN,
                                    {EV_ABS, ABS_X, 65525}, {EV_ABS, ABS_Y, 65504}, SYN,
                                    {EV_ABS, ABS_X, 65525}, {EV_ABS, ABS_Y, 32}, SYN}));
  EXPECT_TRUE(keyboard.take().empty());
  // Without a position source the facility answers where it last moved.
  EXPECT_EQ(facility->pointer_position(), (std::pair<double, double>{1919, 0}));
}

// Before any move, and with nothing to ask, the position is unknown: no
// made-up point (the middle of the outputs, or the corner that stops a run).
TEST_F(UinputFacilityTest, WithNothingKnownThePositionIsUnknown) {
  facility->set_layout(Layout{-1280, 0, 3200, 1024});
  EXPECT_THROW(facility->pointer_position(), PositionUnknown);
}

TEST_F(UinputFacilityTest, LayoutAndPositionComeFromTheSourcesUntilSet) {
  int asked = 0;
  Sources sources;
  sources.layout = [&] {
    ++asked;
    return Layout{0, 0, 100, 100};
  };
  SeenPointer x_pointer{{12.5, 7}, true};
  sources.position = [&] { return x_pointer; };
  auto f = std::make_unique<UinputFacility>(pointer.sink(), keyboard.sink(), nullptr, sources);
  EXPECT_EQ(f->pointer_position(), x_pointer.point);
  // Over a native window X keeps its last point: that is no position.
  x_pointer.known = false;
  EXPECT_THROW(f->pointer_position(), PositionUnknown);
  f->move_pointer(99, 0);
  f->move_pointer(99, 0);
  EXPECT_EQ(asked, 2);  // asked for each move: outputs may change
  // The source did not see the move (it went to a native window): the move
  // counts, until the source's pointer moves.
  EXPECT_EQ(f->pointer_position(), (std::pair<double, double>{99, 0}));
  x_pointer = {{40, 41}, true};
  EXPECT_EQ(f->pointer_position(), x_pointer.point);
  // Back over a native window somewhere else: X's point changed, and X
  // does not see the pointer.
  x_pointer = {{0, 0}, false};
  EXPECT_THROW(f->pointer_position(), PositionUnknown);
  f->set_layout(Layout{0, 0, 200, 200});
  f->move_pointer(99, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(pointer.take(), (Events{{EV_ABS, ABS_X, 65208}, {EV_ABS, ABS_Y, 327}, SYN,
                                    {EV_ABS, ABS_X, 65208}, {EV_ABS, ABS_Y, 327}, SYN,
                                    {EV_ABS, ABS_X, 32604}, {EV_ABS, ABS_Y, 163}, SYN}));

  auto unknown = std::make_unique<UinputFacility>(pointer.sink(), keyboard.sink(), nullptr, Sources{});
  EXPECT_EQ(failure_of([&] { unknown->move_pointer(1, 1); }), "Die Größe der Bildschirme ist unbekannt.");
  EXPECT_TRUE(pointer.take().empty());
}

TEST_F(UinputFacilityTest, ButtonsAndWheelStepsAreFramesOfTheirOwn) {
  facility->press_button(Button::left);
  facility->release_button(Button::left);
  facility->press_button(Button::right);
  facility->release_button(Button::right);
  facility->press_button(Button::middle);
  facility->release_button(Button::middle);
  facility->scroll(-1, 2);
  facility->scroll(0, -1);
  facility->scroll(3, 0);
  facility->scroll(0, 0);
  EXPECT_EQ(pointer.take(),
            (Events{key(BTN_LEFT, 1), SYN, key(BTN_LEFT, 0), SYN,
                    key(BTN_RIGHT, 1), SYN, key(BTN_RIGHT, 0), SYN,
                    key(BTN_MIDDLE, 1), SYN, key(BTN_MIDDLE, 0), SYN,
                    // dy 2 up, then dx 1 left
                    {EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL_HI_RES, 120}, SYN,
                    {EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL_HI_RES, 120}, SYN,
                    {EV_REL, REL_HWHEEL, -1}, {EV_REL, REL_HWHEEL_HI_RES, -120}, SYN,
                    {EV_REL, REL_WHEEL, -1}, {EV_REL, REL_WHEEL_HI_RES, -120}, SYN,
                    {EV_REL, REL_HWHEEL, 1}, {EV_REL, REL_HWHEEL_HI_RES, 120}, SYN,
                    {EV_REL, REL_HWHEEL, 1}, {EV_REL, REL_HWHEEL_HI_RES, 120}, SYN,
                    {EV_REL, REL_HWHEEL, 1}, {EV_REL, REL_HWHEEL_HI_RES, 120}, SYN}));
  EXPECT_TRUE(keyboard.take().empty());
}

TEST_F(UinputFacilityTest, KeysWithTheirModifiers) {
  struct Case {
    Key key;
    Events expected;  // press then release
  };
  const Case cases[] = {
      {Key::named("f6"), {key(KEY_F6, 1), SYN, key(KEY_F6, 0), SYN}},
      {Key::named("enter"), {key(KEY_ENTER, 1), SYN, key(KEY_ENTER, 0), SYN}},
      {Key::named("alt_gr"), {key(KEY_RIGHTALT, 1), SYN, key(KEY_RIGHTALT, 0), SYN}},
      {Key::named("menu"), {key(KEY_COMPOSE, 1), SYN, key(KEY_COMPOSE, 0), SYN}},
      {Key::named("media_volume_up"), {key(KEY_VOLUMEUP, 1), SYN, key(KEY_VOLUMEUP, 0), SYN}},
      {Key::of_char(U'x'), {key(KEY_X, 1), SYN, key(KEY_X, 0), SYN}},
      {Key::of_char(U'\n'), {key(KEY_ENTER, 1), SYN, key(KEY_ENTER, 0), SYN}},
      {Key::of_char(U'\t'), {key(KEY_TAB, 1), SYN, key(KEY_TAB, 0), SYN}},
      {Key::of_char(U'X'),
       {key(KEY_LEFTSHIFT, 1), SYN, key(KEY_X, 1), SYN, key(KEY_X, 0), SYN, key(KEY_LEFTSHIFT, 0), SYN}},
      {Key::of_char(U'|'),
       {key(KEY_RIGHTALT, 1), SYN, key(KEY_LEFTSHIFT, 1), SYN, key(KEY_102ND, 1), SYN,
        key(KEY_102ND, 0), SYN, key(KEY_LEFTSHIFT, 0), SYN, key(KEY_RIGHTALT, 0), SYN}},
  };
  for (const auto& c : cases) {
    facility->press_key(c.key);
    facility->release_key(c.key);
    EXPECT_EQ(keyboard.take(), c.expected) << c.key.name << " " << static_cast<unsigned>(c.key.character);
  }
  EXPECT_TRUE(pointer.take().empty());
}

// Two held characters that both need Shift: Shift stays down until the
// second is released. A key pressed again while held repeats.
TEST_F(UinputFacilityTest, SharedModifierAndRepeat) {
  facility->press_key(Key::of_char(U'A'));
  facility->press_key(Key::of_char(U'B'));
  facility->press_key(Key::of_char(U'B'));
  facility->release_key(Key::of_char(U'A'));
  facility->release_key(Key::of_char(U'B'));
  EXPECT_EQ(keyboard.take(), (Events{key(KEY_LEFTSHIFT, 1), SYN, key(KEY_A, 1), SYN, key(KEY_B, 1), SYN,
                                     key(KEY_B, 2), SYN, key(KEY_A, 0), SYN, key(KEY_B, 0), SYN,
                                     key(KEY_LEFTSHIFT, 0), SYN}));
}

// A character the layout has no key for is shown in the message. (Unknown
// names and characters that no keyboard types are the facility contract's,
// uinput_contract_test.cpp.)
TEST_F(UinputFacilityTest, UnknownKeysFailInGermanAndSendNothing) {
  EXPECT_EQ(failure_of([&] { facility->press_key(Key::named("f99")); }), "Unbekannte Taste: 'f99'");
  EXPECT_EQ(failure_of([&] { facility->press_key(Key::of_char(U'é')); }),
            "Das Zeichen „é“ (U+00E9) lässt sich mit der aktiven Tastaturbelegung nicht tippen.");
  EXPECT_EQ(failure_of([&] { facility->press_key(Key::of_char(U'\u2603')); }),
            "Das Zeichen „☃“ (U+2603) lässt sich mit der aktiven Tastaturbelegung nicht tippen.");
  EXPECT_TRUE(keyboard.take().empty());
}

TEST_F(UinputFacilityTest, NothingStaysHeldWhenDestroyed) {
  facility->press_button(Button::left);
  facility->press_button(Button::middle);
  facility->press_key(Key::of_char(U'|'));
  facility->press_key(Key::named("ctrl_l"));
  pointer.take();
  keyboard.take();
  facility.reset();
  // Each key comes up before the modifiers it was typed with.
  EXPECT_EQ(keyboard.take(), (Events{key(KEY_102ND, 0), SYN, key(KEY_LEFTSHIFT, 0), SYN,
                                     key(KEY_RIGHTALT, 0), SYN, key(KEY_LEFTCTRL, 0), SYN}));
  EXPECT_EQ(pointer.take(), (Events{key(BTN_LEFT, 0), SYN, key(BTN_MIDDLE, 0), SYN}));
}

TEST_F(UinputFacilityTest, ListenersNeedASource) {
  auto listener = facility->keyboard_listener({});
  EXPECT_EQ(failure_of([&] { listener->start(); }),
            "Ohne X11 kann Tivorn Tastatur und Maus nicht desktopweit mithören.");
  EXPECT_EQ(facility->pointer_motion_listener([] {}), nullptr);
}

TEST(UinputDevice, MissingOrLockedNodeSaysWhatToDo) {
  try {
    Device device(DeviceKind::pointer, "/nonexistent/uinput");
    FAIL() << "made a device without a node";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "/nonexistent/uinput fehlt: das Kernelmodul uinput ist nicht geladen. Abhilfe: "
              "„sudo modprobe uinput“ (das Tivorn-Paket lädt es bei jedem Systemstart).");
  }
  const std::string locked = open_failure_message("/dev/uinput", EACCES);
  EXPECT_EQ(locked.rfind("/dev/uinput ist nicht beschreibbar.", 0), 0u) << locked;
  EXPECT_NE(locked.find("udev-Regel"), std::string::npos);
  EXPECT_NE(locked.find("README"), std::string::npos);

  // The status line's short notice says which of the two it is.
  const std::pair<int, const char*> notices[] = {
      {EACCES, "Kein Zugriff auf /dev/uinput: nur X11-Programme"},
      {EPERM, "Kein Zugriff auf /dev/uinput: nur X11-Programme"},
      {ENOENT, "uinput fehlt: nur X11-Programme"},
      {ENODEV, "uinput fehlt: nur X11-Programme"},
      {EIO, "uinput geht nicht: nur X11-Programme"},
      {0, "uinput geht nicht: nur X11-Programme"},
  };
  for (const auto& [error, notice] : notices) EXPECT_EQ(uinput_access_notice(error), notice) << error;
}

}  // namespace
}  // namespace tivorn::input::uinput
