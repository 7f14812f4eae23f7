#pragma once

// The resources compiled into the program: the build generates the table from the files under
// res/embed (res/embed/<TYPE>/<NAME>.<ext>). Internal to qvcore.

#include <cstddef>

namespace qv::resources {

struct sResource {
    const char* type;
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

extern const sResource kResources[];
extern const size_t kResourceCount;

} // namespace qv::resources
