// Reading a music file whole, with a plain reason when that is not possible.
#include "audio/MusicSource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vt {

bool ReadMusicFile(const std::string& file, std::vector<uint8_t>& bytes, std::string& problem) {
    bytes.clear();
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        problem = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
    const bool failed = std::ferror(f) != 0;
    const int savedErrno = errno;
    std::fclose(f);
    if (failed) {
        problem = std::string("read error: ") + std::strerror(savedErrno);
        return false;
    }
    if (bytes.empty()) {
        problem = "the file is empty";
        return false;
    }
    return true;
}

}  // namespace vt
