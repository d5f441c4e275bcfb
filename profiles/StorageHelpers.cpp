/*
 * Implements the storage helpers. Folder lookups forward to the platform layer, and each file
 * access goes through NativePath, so a Windows-spelled path reaches the same file. readjsonFile
 * reads the whole file with ReadFileText, drops a byte order mark and parses; when parsing fails
 * it retries once after RepairLoneSurrogates. WriteJsonFile drops members with zero-holding names,
 * styles the text and writes it atomically. The text conversions all rest on DecodeOne and
 * AppendUtf8, which together turn any bytes into valid UTF-8 with one U+FFFD per bad byte.
 */
#include "profiles/StorageHelpers.h"

#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

// The code point that replaces every sequence DecodeOne rejects and every value AppendUtf8 cannot
// encode.
constexpr char32_t kReplacement = 0xFFFD;

// A Windows-spelled path ("...\Keyboard\file.Json") names the same file with '/' when that folder
// exists; otherwise the path is taken as given (a Linux name may hold a backslash).
std::string NativePath(const std::string& path)
{
    // Without a backslash there is nothing to convert, so the file system is not consulted.
    if (path.find('\\') == std::string::npos) {
        return path;
    }
    std::string converted = path;
    for (char& c : converted) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(converted).parent_path();
    // The converted form is used only when its folder exists or it has none: "data\x.json" becomes
    // "data/x.json" when "data" is a folder, and otherwise stays "data\x.json", a single Linux
    // file name.
    if (parent.empty() || std::filesystem::is_directory(parent, error)) {
        return converted;
    }
    return path;
}

// Decodes one UTF-8 sequence at text[pos]; advances pos. Invalid, overlong, surrogate or truncated
// sequences give U+FFFD and consume one byte.
char32_t DecodeOne(std::string_view text, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    // ASCII bytes stand for themselves, one byte each.
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the length, and minimum is the smallest code point that needs
    // that length, so an overlong C0 80 decodes to 0, is below 0x80 and is rejected; continuation
    // bytes and F8-FF fall to the else branch.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // A sequence cut off by the end of the text consumes only its lead byte, so the bytes after it
    // are decoded afresh.
    if (pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    // Each continuation byte must have the form 10xxxxxx and adds six bits: E2 82 AC gives 2 << 12
    // | 2 << 6 | 0x2C = 0x20AC.
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Surrogate halves and values past U+10FFFF are not characters in UTF-8, so they are replaced
    // like any other bad sequence, again consuming one byte.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return value;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Utf32ToUtf8 can pass any char32_t, so values that cannot be encoded become U+FFFD here
    // instead of bytes that DecodeOne would later reject.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = kReplacement;
    }
    // One to four bytes, chosen by the size of the code point: U+00E9 gives 0xC3 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Valid UTF-8 for any bytes.
std::string SanitizeUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Each step consumes at least one byte, so the loop always ends, and valid input comes out
    // unchanged.
    for (size_t pos = 0; pos < text.size();) {
        AppendUtf8(out, DecodeOne(text, pos));
    }
    return out;
}

bool IsSpace(char32_t c)
{
    // '\t' through '\r' covers tab, line feed, vertical tab, form feed and carriage return; 0x3000
    // is the ideographic space.
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x3000;
}

// Deleter for unique_ptr, so the FILE is closed on every early return of ReadFileText.
struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};

} // namespace

// The four folder functions add nothing of their own to the platform layer's answers.
std::string GetExecutableFolder()
{
    return platform::ExecutableFolder();
}

std::string GetDefaultDataFolder()
{
    return platform::DefaultDataFolder();
}

std::string GetProductDataFolder()
{
    return platform::ProductDataFolder();
}

std::string GetDeviceFolder(std::string_view deviceFolderName)
{
    return platform::DeviceFolder(deviceFolderName);
}

std::string ReadFileText(const std::string& path)
{
    // errno is cleared so that the debug line shows only the error of this fopen.
    errno = 0;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(NativePath(path).c_str(), "rb"));
    platform::DebugPrintf("readjsonFile 错误吗：：%d\n", errno);
    if (!file) {
        return {};
    }
    // Only regular files: a folder opens too, but its size means nothing.
    struct stat info
    {
    };
    if (::fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        return {};
    }
    // An empty file (size 0) and a failing ftell (-1) both give an empty result, which
    // readjsonFile treats like a missing file.
    const long size = std::ftell(file.get());
    if (size <= 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return {};
    }
    std::string text(static_cast<size_t>(size), '\0');
    // A short read, for example from a file that shrank between ftell and fread, gives an empty
    // result rather than part of the document.
    if (std::fread(text.data(), 1, text.size(), file.get()) != text.size()) {
        return {};
    }
    return text;
}

namespace {

// -1 marks a character that is not a hex digit, which EscapeAt takes as no escape.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of the "\uXXXX" escape at text[at], or -1 when there is none.
int EscapeAt(std::string_view text, size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int value = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Replaces every "\uXXXX" escape inside a string that names half a surrogate pair without its other
// half by the replacement character's escape; true when it changed anything.
bool RepairLoneSurrogates(std::string& text)
{
    bool changed = false;
    bool inString = false;
    // inString flips on each quote that is not skipped as part of an escape, so only escapes
    // inside strings are examined.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            inString = !inString;
            continue;
        }
        if (!inString || text[i] != '\\')
            continue;
        const int unit = EscapeAt(text, i);
        if (unit < 0) {
            // Skipping one character keeps an escaped quote from flipping inString, and keeps "\\"
            // from starting a new escape.
            ++i; // another escape: the next character is part of it
            continue;
        }
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        const int next = EscapeAt(text, i + 6);
        // A high half followed directly by a low-half escape is a valid pair; i += 11 and the
        // loop's ++i step past both six-character escapes.
        if (high && next >= 0xDC00 && next <= 0xDFFF) {
            i += 11; // a whole pair
            continue;
        }
        if (high || low) {
            // The replacement has the same length, so the positions after it stay valid; i += 5
            // below then skips the rest of the escape.
            text.replace(i, 6, "\\uFFFD");
            changed = true;
        }
        i += 5;
    }
    return changed;
}

bool ParseJson(std::string_view body, Json::Value& root)
{
    try {
        Json::Reader reader;
        // The final true asks the jsoncpp reader to collect comments.
        return reader.parse(body.data(), body.data() + body.size(), root, true);
    } catch (const std::exception&) {
        // The reader throws when the nesting is deeper than its limit.
        return false;
    }
}

} // namespace

Json::Value readjsonFile(const std::string& path, bool* repaired)
{
    if (repaired != nullptr)
        *repaired = false;
    // An empty text covers a missing, unreadable, non-regular or empty file; the path is printed
    // for debugging and a null value is returned.
    std::string text = ReadFileText(path);
    if (text.empty()) {
        platform::DebugOutput(path + "\n");
        return Json::Value();
    }
    if (std::string_view(text).substr(0, 3) == "\xEF\xBB\xBF") {
        text.erase(0, 3);
    }
    Json::Value root;
    // The repair runs only after a failed parse, so a valid document is parsed once and never
    // altered.
    if (ParseJson(text, root)) {
        return root;
    }
    // One bad escape would otherwise cost every entry of a list.
    if (!RepairLoneSurrogates(text) || !ParseJson(text, root)) {
        return Json::Value();
    }
    platform::DebugPrintf("%s: half a surrogate pair read as U+FFFD\n", path.c_str());
    if (repaired != nullptr)
        *repaired = true;
    return root;
}

int writejsonFile(const std::string& path, const Json::Value& value)
{
    (void)WriteJsonFile(path, value); // the failure reaches the user through the writer's observer
    // Callers of this form always get 0, whatever WriteJsonFile returned.
    return 0;
}

namespace {

// True when a member name anywhere in the value holds a zero byte.
bool HasZeroInMemberName(const Json::Value& value, int depth = 0)
{
    // Past 1000 levels the walk stops and reports nothing found.
    if (depth > 1000)
        return false;
    if (value.isObject()) {
        for (const std::string& name : value.getMemberNames()) {
            if (name.find('\0') != std::string::npos || HasZeroInMemberName(value[name], depth + 1))
                return true;
        }
    } else if (value.isArray()) {
        for (const Json::Value& item : value) {
            if (HasZeroInMemberName(item, depth + 1))
                return true;
        }
    }
    return false;
}

// Removes every member whose name holds a zero byte: the writer cuts such a name at the zero, so it
// would be stored as another member's name (and read back in that member's place).
void DropZeroNamedMembers(Json::Value& value, int depth = 0)
{
    if (depth > 1000)
        return;
    if (value.isObject()) {
        // getMemberNames returns its own vector of names, so removing members inside the loop does
        // not disturb the iteration.
        for (const std::string& name : value.getMemberNames()) {
            if (name.find('\0') != std::string::npos) // by its bytes: removeMember(name) cuts it too
                value.removeMember(name.data(), name.data() + name.size(), nullptr);
            else
                DropZeroNamedMembers(value[name], depth + 1);
        }
    } else if (value.isArray()) {
        for (Json::Value& item : value)
            DropZeroNamedMembers(item, depth + 1);
    }
}

} // namespace

bool WriteJsonFile(const std::string& path, const Json::Value& value)
{
    Json::StyledWriter writer;
    std::string text;
    // The value is copied only when it holds such names; otherwise the caller's value is written
    // directly.
    if (HasZeroInMemberName(value)) {
        platform::DebugPrintf("%s: members whose names hold a zero byte are left out\n", path.c_str());
        Json::Value writable = value;
        DropZeroNamedMembers(writable);
        text = writer.write(writable);
    } else {
        text = writer.write(value);
    }
    // The path goes through NativePath, as on the read side, so a Windows-spelled path writes the
    // same file that readjsonFile reads.
    if (platform::WriteFileAtomically(NativePath(path), text + "\n")) {
        return true;
    }
    platform::DebugPrintf("%s cannot be written\n", path.c_str());
    return false;
}

bool IsDamagedDocument(const std::string& path, const Json::Value& asRead)
{
    std::error_code error;
    const std::string native = NativePath(path);
    // Damaged means not an object although a non-empty regular file exists; a missing or empty
    // file counts as a new document, and any file system error answers false.
    return !asRead.isObject() && !path.empty() && std::filesystem::is_regular_file(native, error) &&
           std::filesystem::file_size(native, error) > 0 && !error;
}

void KeepDamagedCopy(const std::string& path)
{
    std::error_code error;
    const std::string native = NativePath(path);
    // The error is swallowed: when the rename fails, the file stays where it is.
    std::filesystem::rename(native, native + ".damaged", error);
}

std::string MakeTimeStampName()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the current second: 1234 ms since the epoch gives 234.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime_r fills the caller's tm, so concurrent callers do not share a static result.
    localtime_r(&seconds, &local);
    char buffer[200];
    // Every field but the year is zero-padded, so names with four-digit years sort in time order.
    std::snprintf(buffer, sizeof buffer, "%d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return buffer;
}

std::string Utf8ToWide(std::string_view utf8)
{
    // The four wide and narrow conversions are the same sanitising pass, because every encoding
    // here is UTF-8.
    return SanitizeUtf8(utf8);
}

std::string WideToUtf8(std::string_view wide)
{
    return SanitizeUtf8(wide);
}

std::string WideToAnsi(std::string_view wide)
{
    return SanitizeUtf8(wide);
}

std::string WideToOem(std::string_view wide)
{
    return SanitizeUtf8(wide);
}

std::u32string Utf8ToUtf32(std::string_view utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    // The same decoding as SanitizeUtf8, but keeping code points; each invalid byte becomes one
    // U+FFFD.
    for (size_t pos = 0; pos < utf8.size();) {
        out += DecodeOne(utf8, pos);
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        AppendUtf8(out, c);
    }
    return out;
}

std::string ToHex8(uint32_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(8, '0');
    // Fills from the right, four bits per digit: 0x1A gives "0000001A".
    for (int i = 7; i >= 0; --i) {
        out[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return out;
}

void RemoveChar(std::string& text, char character)
{
    // The C++20 std::erase removes every match in one pass.
    std::erase(text, character);
}

bool IsBlank(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();) {
        // Decoding by code point lets the three-byte ideographic space count as blank; an invalid
        // byte decodes to U+FFFD, which makes the text not blank.
        if (!IsSpace(DecodeOne(text, pos))) {
            return false;
        }
    }
    return true;
}

std::string FileTitleOf(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // dot > 0 keeps a name that starts with a dot, such as ".config", whole; "a/b.tar.gz" gives
    // "b.tar".
    if (dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

bool SplitNameNumber(std::string_view text, std::string& prefix, int& number)
{
    const size_t underscore = text.find_last_of('_');
    if (underscore == std::string_view::npos) {
        return false;
    }
    // The prefix keeps the underscore: "a_b_7x" gives "a_b_" and 7, since the digits stop at 'x'.
    prefix.assign(text.substr(0, underscore + 1));
    long long value = 0;
    for (size_t i = underscore + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Taking the minimum after each digit keeps value at or below INT_MAX, so even a long run
        // of digits cannot overflow.
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    }
    number = static_cast<int>(value);
    return true;
}
