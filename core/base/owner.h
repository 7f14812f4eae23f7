#pragma once

// Owners for what the library hands out: objects made by a factory and ended with release(), and C
// runtime files. Header-only and free of other library headers, so every folder may use it.

#include <cstdio>
#include <memory>

// Ends an object made by one of the library's factories (tables, lists, streams, threads, zips,
// delegates, ...). A null pointer is left alone.
struct sRelease {
    template <class T>
    void operator()(T* object) const {
        if (object)
            object->release();
    }
};

// Sole owner of a factory-made object: cOwner<cTable> table(createTable());
template <class T>
using cOwner = std::unique_ptr<T, sRelease>;

struct sFileClose {
    void operator()(std::FILE* file) const {
        if (file)
            std::fclose(file);
    }
};

// Sole owner of a C runtime file. Whoever needs fclose's result (a write that must reach the disk)
// closes it by hand with release().
using cFileOwner = std::unique_ptr<std::FILE, sFileClose>;
