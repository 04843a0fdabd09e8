#include "cd/profile_string.h"

#include "cd/cd_path.h"
#include "cd/ini_file.h"

#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace {

// While a ProfileBatch is alive, the files read are kept, so that a run of
// reads from one file reads and parses it once.
struct BatchCache {
    int depth = 0;
    std::map<QByteArray, std::unique_ptr<IniFile>> files;
};

BatchCache& batchCache()
{
    static BatchCache cache;
    return cache;
}

// A file that cannot be read (too large to be a settings file among
// others) reads as missing.
std::unique_ptr<IniFile> readProfile(const QByteArray& nativePath)
{
    IniFileRead read = readIniFile(nativePath);
    return read.ini ? std::make_unique<IniFile>(std::move(*read.ini)) : nullptr;
}

std::optional<QByteArray> lookUp(const char* section, const char* key, const char* fileName)
{
    const std::optional<QByteArray> path = resolveCdPath(QByteArray(fileName));
    if (!path)
        return std::nullopt;
    BatchCache& cache = batchCache();
    if (cache.depth == 0) {
        const std::unique_ptr<IniFile> ini = readProfile(*path);
        return ini ? ini->value(section, key) : std::nullopt;
    }
    auto cached = cache.files.find(*path);
    if (cached == cache.files.end())
        cached = cache.files.emplace(*path, readProfile(*path)).first;
    return cached->second ? cached->second->value(section, key) : std::nullopt;
}

} // namespace

int getPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            int bufferSize, const char* fileName)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    std::optional<QByteArray> value = lookUp(section, key, fileName);
    if (!value || value->isEmpty())
        value = QByteArray(defaultValue ? defaultValue : "");
    const int count = int(std::min<qsizetype>(value->size(), bufferSize - 1));
    std::memcpy(buffer, value->constData(), size_t(count));
    buffer[count] = '\0';
    return count;
}

ProfileBatch::ProfileBatch()
{
    ++batchCache().depth;
}

ProfileBatch::~ProfileBatch()
{
    if (--batchCache().depth == 0)
        batchCache().files.clear();
}
