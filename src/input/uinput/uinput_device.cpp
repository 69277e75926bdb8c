#include "input/uinput/uinput_device.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "input/facility.h"
#include "input/uinput/uinput_keys.h"
#include "input/uinput/uinput_layout.h"

namespace tivorn::input::uinput {

namespace {

// The vendor and product ids lie in no real vendor's range; they only make
// the device recognisable in udev and libinput listings.
constexpr __u16 VENDOR_ID = 0x7476;  // "tv"
constexpr __u16 POINTER_PRODUCT_ID = 0x0001;
constexpr __u16 KEYBOARD_PRODUCT_ID = 0x0002;

void control(int fd, unsigned long request, unsigned long value, const char* what) {
  if (ioctl(fd, request, value) < 0)
    throw Error(std::string("Das virtuelle Eingabegerät lässt sich nicht einrichten (") + what +
                "): " + std::strerror(errno));
}

}  // namespace

std::string open_failure_message(const std::string& path, int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return path +
             " ist nicht beschreibbar. Unter Wayland braucht Tivorn Schreibzugriff darauf, um "
             "zu klicken und zu tippen: das Tivorn-Paket installieren (es bringt eine udev-Regel "
             "mit) und den Rechner neu starten. Die README beschreibt den Weg ohne Paket.";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return path +
             " fehlt: das Kernelmodul uinput ist nicht geladen. Abhilfe: „sudo modprobe uinput“ "
             "(das Tivorn-Paket lädt es bei jedem Systemstart).";
    default:
      return path + " lässt sich nicht öffnen: " + std::strerror(error);
  }
}

Device::Device(DeviceKind kind, const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) throw OpenError(path, errno);
  try {
    set_up(kind);
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

void Device::set_up(DeviceKind kind) {
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  setup.id.vendor = VENDOR_ID;
  if (kind == DeviceKind::pointer) {
    setup.id.product = POINTER_PRODUCT_ID;
    std::strncpy(setup.name, POINTER_DEVICE_NAME, UINPUT_MAX_NAME_SIZE - 1);
    control(fd_, UI_SET_EVBIT, EV_KEY, "Tasten");
    for (int button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) control(fd_, UI_SET_KEYBIT, button, "Maustasten");
    control(fd_, UI_SET_EVBIT, EV_REL, "Mausrad");
    for (int axis : {REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
      control(fd_, UI_SET_RELBIT, axis, "Mausrad");
    control(fd_, UI_SET_EVBIT, EV_ABS, "Zeiger");
    for (int axis : {ABS_X, ABS_Y}) {
      control(fd_, UI_SET_ABSBIT, axis, "Zeiger");
      uinput_abs_setup abs{};
      abs.code = static_cast<__u16>(axis);
      abs.absinfo.minimum = 0;
      abs.absinfo.maximum = AXIS_MAX;
      if (ioctl(fd_, UI_ABS_SETUP, &abs) < 0)
        throw Error(std::string("Das virtuelle Eingabegerät lässt sich nicht einrichten (Zeiger): ") +
                    std::strerror(errno));
    }
  } else {
    setup.id.product = KEYBOARD_PRODUCT_ID;
    std::strncpy(setup.name, KEYBOARD_DEVICE_NAME, UINPUT_MAX_NAME_SIZE - 1);
    control(fd_, UI_SET_EVBIT, EV_KEY, "Tasten");
    for (int code = FIRST_KEYBOARD_CODE; code <= LAST_KEYBOARD_CODE; ++code)
      control(fd_, UI_SET_KEYBIT, static_cast<unsigned long>(code), "Tasten");
  }
  if (ioctl(fd_, UI_DEV_SETUP, &setup) < 0)
    throw Error(std::string("Das virtuelle Eingabegerät lässt sich nicht einrichten: ") +
                std::strerror(errno));
  control(fd_, UI_DEV_CREATE, 0, "Anlegen");
}

Device::~Device() {
  ioctl(fd_, UI_DEV_DESTROY);
  ::close(fd_);
}

void Device::write(std::span<const Event> frame) { FdSink(fd_).write(frame); }

}  // namespace tivorn::input::uinput
