// One extraction for scripts/bench-zip, which times it against the command-line extractors.
//   qv_zip_extract ours <zip> <dir>   cZip: open "rb", extractAll with no delegate
//   qv_zip_extract bare <zip> <dir>   a bare minizip loop with no checks at all, the floor that our
//                                     layer over minizip can reach
// Exit status 0 when the archive was extracted.

#include "core/base/owner.h"
#include "core/zip/zip.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kBufferSize = 4194304;

bool extractOurs(const char* archive, const char* folder) {
    const cOwner<cZip> zip(createZip());
    return zip->open(archive, "rb") && zip->extractAll(folder, nullptr, nullptr);
}

// Entry names are joined as stored; folders are made when an entry names one or a file's folder is
// missing. Nothing is validated, nothing written to a temporary name, no CRC result read.
bool extractBare(const char* archive, const char* folder) {
    unzFile file = unzOpen64(archive);
    if (!file)
        return false;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    std::vector<char> name(65536);
    bool done = true;
    for (int step = unzGoToFirstFile(file); step == UNZ_OK && done; step = unzGoToNextFile(file)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(file, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            done = false;
            break;
        }
        const std::string path = std::string(folder) + "/" + name.data();
        if (path.back() == '/') {
            std::error_code error;
            std::filesystem::create_directories(path, error);
            continue;
        }
        if (unzOpenCurrentFile(file) != UNZ_OK)
            continue;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) {
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
            out = std::fopen(path.c_str(), "wb");
        }
        if (!out) {
            done = false;
        } else {
            int got = 0;
            while ((got = unzReadCurrentFile(file, buffer.get(), kBufferSize)) > 0)
                std::fwrite(buffer.get(), 1, static_cast<size_t>(got), out);
            std::fclose(out);
        }
        unzCloseCurrentFile(file);
    }
    unzClose(file);
    return done;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "ours") != 0 && std::strcmp(argv[1], "bare") != 0)) {
        std::fprintf(stderr, "usage: %s ours|bare <zip> <dir>\n", argv[0]);
        return 2;
    }
    const bool ours = std::strcmp(argv[1], "ours") == 0;
    return (ours ? extractOurs(argv[2], argv[3]) : extractBare(argv[2], argv[3])) ? 0 : 1;
}
