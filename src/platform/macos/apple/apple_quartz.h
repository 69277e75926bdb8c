// The system's Quartz event services, Core Foundation run loops and the text
// input sources, as the Mac input facility uses them. Off a Mac the build
// takes our own declarations of the same names instead (tests/macos/declared).
#pragma once

#include <ApplicationServices/ApplicationServices.h>
#include <Carbon/Carbon.h>
