// Asks the profile function for values and prints its answers, one line for
// each question. The same source is built twice: against the program's own
// reader, and with MinGW as a Windows program, where it calls the system's
// GetPrivateProfileStringA (the profile differential test runs it under
// Wine).
//
// usage: profile_query QUESTIONS
//
// Each line of QUESTIONS is one question, five fields separated by tabs:
// the file name, the section, the key and the default in hexadecimal
// (bytes; '-' for none, the empty string), and the buffer size in bytes.
// The first line printed names the ANSI code page; then, for each question,
// the count returned and the bytes copied, in hexadecimal, separated by a
// tab, and "<no NUL>" after them where the buffer is not terminated at the
// count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

static int codePage()
{
    return int(GetACP());
}

static int ask(const char* section, const char* key, const char* fallback, char* buffer, int size, const char* file)
{
    return int(GetPrivateProfileStringA(section, key, fallback, buffer, DWORD(size), file));
}
#else
#include "cd/profile_string.h"

static int codePage()
{
    return 1252;
}

static int ask(const char* section, const char* key, const char* fallback, char* buffer, int size, const char* file)
{
    return getPrivateProfileString(section, key, fallback, buffer, size, file);
}
#endif

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

static bool fromHex(const std::string& hex, std::string& bytes)
{
    bytes.clear();
    if (hex == "-")
        return true;
    if (hex.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += char(high * 16 + low);
    }
    return true;
}

static std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts(1);
    for (char c : line) {
        if (c == '\t')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: profile_query QUESTIONS\n");
        return 2;
    }
    FILE* questions = std::fopen(argv[1], "rb");
    if (!questions) {
        std::fprintf(stderr, "profile_query: cannot open %s\n", argv[1]);
        return 2;
    }
    std::printf("code page %d\n", codePage());
    std::string line;
    std::string section;
    std::string key;
    std::string fallback;
    std::vector<char> buffer;
    int number = 0;
    for (int c = std::fgetc(questions); c != EOF; c = std::fgetc(questions)) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        ++number;
        const std::vector<std::string> parts = fields(line);
        line.clear();
        if (parts.size() != 5 || !fromHex(parts[1], section) || !fromHex(parts[2], key)
            || !fromHex(parts[3], fallback)) {
            std::fprintf(stderr, "profile_query: question %d is not five fields\n", number);
            return 2;
        }
        const int size = std::atoi(parts[4].c_str());
        // One byte more than the function is told, to see that it stays
        // within the size given.
        buffer.assign(size_t(size) + 1, '#');
        const int count = ask(section.c_str(), key.c_str(), fallback.c_str(), buffer.data(), size, parts[0].c_str());
        std::printf("%d\t", count);
        for (int i = 0; i < count && i < size; ++i)
            std::printf("%02x", unsigned(static_cast<unsigned char>(buffer[size_t(i)])));
        if (count < 0 || count >= size || buffer[size_t(count)] != '\0' || buffer[size_t(size)] != '#')
            std::printf("\t<no NUL>");
        std::printf("\n");
    }
    std::fclose(questions);
    return 0;
}
