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
    const std::optional<QByteArray> path = resolveCdPath(QByteArray(fileName ? fileName : ""));
    if (!path)
        return std::nullopt;
    BatchCache& cache = batchCache();
    if (cache.depth == 0) {
        const std::unique_ptr<IniFile> ini = readProfile(*path);
        return ini ? ini->entry(section, key) : std::nullopt;
    }
    auto cached = cache.files.find(*path);
    if (cached == cache.files.end())
        cached = cache.files.emplace(*path, readProfile(*path)).first;
    return cached->second ? cached->second->entry(section, key) : std::nullopt;
}

} // namespace

int getPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            int bufferSize, const char* fileName)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    std::optional<QByteArray> entry = section && key ? lookUp(section, key, fileName) : std::nullopt;
    if (!entry) {
        // The default loses its trailing spaces, all but a first one.
        QByteArrayView fallback(defaultValue ? defaultValue : "");
        while (fallback.size() > 1 && fallback.back() == ' ')
            fallback.chop(1);
        entry = fallback.toByteArray();
    }
    const QByteArray copied = profileCopy(*entry, bufferSize);
    std::memcpy(buffer, copied.constData(), size_t(copied.size()));
    buffer[copied.size()] = '\0';
    return int(copied.size());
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
