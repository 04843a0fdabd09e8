// The peak memory one piece of work adds, for the benchmarks that report it
// as a multiple of their input's size. Read from the process's own status:
// the high-water mark (VmHWM) is reset to the present use (VmRSS) first.
#pragma once

#include <fstream>
#include <malloc.h>
#include <string>

namespace bench {

// One "Field:  N kB" line of /proc/self/status, in kilobytes; 0 when the
// field is missing.
inline long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return 0;
}

// Peak memory added by one piece of work: the high-water mark is reset to
// the present use before it starts.
class PeakMemory {
public:
    PeakMemory()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        before_ = statusKilobytes("VmRSS");
    }
    double addedBytes() const { return double(statusKilobytes("VmHWM") - before_) * 1024.0; }

private:
    long before_ = 0;
};

} // namespace bench
