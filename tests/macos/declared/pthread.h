// The system's threads, plus the form in which macOS names a thread: only
// the calling one, with one argument. Off a Mac the simulated Quartz serves
// it through the system's two-argument form.
#pragma once

#include_next <pthread.h>

int pthread_setname_np(const char* name);
// Non-zero on the process's main thread.
int pthread_main_np(void);
