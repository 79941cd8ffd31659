// The macro names window systems define that collide with ordinary C++
// identifiers: Xlib's (None, Bool, Status, True, False, KeyPress, Success,
// Always, ...) and windows.h's (min, max, ERROR, DELETE, IN, OUT, ...).
// Included by a host file before and after the public headers. The standard
// library (and the test framework) is included first: libstdc++ itself does
// not survive function-like min and max macros, and a real windows.h host
// includes it first too (or defines NOMINMAX).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <semaphore>
#include <thread>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef None
#define None 0L
#endif
#ifndef Bool
#define Bool int
#endif
#ifndef Status
#define Status int
#endif
#ifndef True
#define True 1
#endif
#ifndef False
#define False 0
#endif
#ifndef KeyPress
#define KeyPress 2
#endif
#ifndef KeyRelease
#define KeyRelease 3
#endif
#ifndef Success
#define Success 0
#endif
#ifndef Always
#define Always 2
#endif
#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#define ERROR 0
#define DELETE 0x00010000L
#define IN
#define OUT
#define OPTIONAL
#define CALLBACK
#define interface struct
#define small char
#define near
#define far
#define TRUE 1
#define FALSE 0
#define BOOL int
