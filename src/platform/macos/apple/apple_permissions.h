// On a Mac the permission checks come from Apple's own frameworks: the
// Accessibility trust check from ApplicationServices (HIServices), the
// event-access checks and requests from CoreGraphics.
#pragma once

#include <ApplicationServices/ApplicationServices.h>
