#pragma once

// QV_API marks what the foundation library exports; everything else stays inside it.
#if defined(QVCORE_STATIC)
#define QV_API
#elif defined(_WIN32)
#if defined(QVCORE_BUILD)
#define QV_API __declspec(dllexport)
#else
#define QV_API __declspec(dllimport)
#endif
#else
#define QV_API __attribute__((visibility("default")))
#endif
