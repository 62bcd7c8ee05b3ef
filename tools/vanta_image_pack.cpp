// Packs a firmware image for the programmer's payload: the 256-byte image header (CRC-32 of
// the body, version, date, length, load address, flags, magic) followed by the body.
//
//   vanta_image_pack --version MAJOR.MINOR|WORD --date YYYY/MM/DD|WORD
//                    [--mem-addr ADDR] [--flag WORD] BODY OUT
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VantaFlashFwProg_Image.h"
#include "VantaUtility.h"
#include "host_file.h"

namespace {

void usage()
{
    fprintf(stderr,
            "usage: vanta_image_pack --version MAJOR.MINOR|WORD --date YYYY/MM/DD|WORD\n"
            "                        [--mem-addr ADDR] [--flag WORD] BODY OUT\n");
}

// Base 0 lets the prefix choose the radix, so "0x10" gives 16, "010" gives 8 and "10" gives 10.
// The value is written only on success.
bool parse_u32(const char* text, uint32_t* value)
{
    // strtoull reports overflow through errno but doesn't clear it on success, so a stale error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = strtoull(text, &end, 0);
    // end == text means no digits were found, and a non-null *end means trailing text such as
    // "12k". The minus test is needed because strtoull accepts a sign and wraps the result to
    // unsigned.
    if (errno != 0 || end == text || *end != '\0' || v > 0xffffffffull || text[0] == '-') {
        return false;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

// "MAJOR.MINOR" (each 0..65535) or the whole word.
bool parse_version(const char* text, uint32_t* value)
{
    unsigned major = 0, minor = 0;
    char tail = 0;
    if (strchr(text, '.') != nullptr) {
        // The extra %c catches trailing text: "2.5" converts two items and passes, "2.5b" converts
        // three and fails. "2.5" packs to 0x00020005.
        if (sscanf(text, "%u.%u%c", &major, &minor, &tail) != 2 || major > 0xffff || minor > 0xffff) {
            return false;
        }
        *value = (major << 16) | minor;
        return true;
    }
    return parse_u32(text, value);
}

// "YYYY/MM/DD" or the whole word (year << 16 | month << 8 | day).
bool parse_date(const char* text, uint32_t* value)
{
    unsigned year = 0, month = 0, day = 0;
    char tail = 0;
    if (strchr(text, '/') != nullptr) {
        if (sscanf(text, "%u/%u/%u%c", &year, &month, &day, &tail) != 3 || year > 0xffff || month < 1 || month > 12 ||
            day < 1 || day > 31) {
            return false;
        }
        *value = (year << 16) | (month << 8) | day;
        return true;
    }
    return parse_u32(text, value);
}

bool write_file(const char* path, const VANTA_IMG_HEADER& header, const std::vector<uint8_t>& body)
{
    FILE* f = fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    // The header goes out as it lies in memory, so the struct's layout and the host's byte order
    // become the file format. An empty body leaves a file holding just the header.
    bool ok = fwrite(&header, sizeof(header), 1, f) == 1 &&
              (body.empty() || fwrite(body.data(), 1, body.size(), f) == body.size());
    // fclose comes first so the file is closed even after a failed write. Its result counts
    // because buffered data may only reach the disk here.
    return (fclose(f) == 0) && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    VANTA_IMG_HEADER header;
    // Leaves MemAddr and Flag at zero when their options are omitted.
    memset(&header, 0, sizeof(header));
    header.Magic = VANTA_IMG_MAGIC;
    bool have_version = false, have_date = false;
    std::vector<const char*> paths;

    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool takes_value = arg == "--version" || arg == "--date" || arg == "--mem-addr" || arg == "--flag";
        if (takes_value && i + 1 >= argc) {
            fprintf(stderr, "vanta_image_pack: %s needs a value\n", arg.c_str());
            return 2;
        }
        bool ok = true;
        if (arg == "--version") {
            // A zero word is refused even if it parses, so "0.0" is a bad value.
            ok = parse_version(argv[++i], &header.VerNum) && header.VerNum != 0;
            have_version = true;
        } else if (arg == "--date") {
            ok = parse_date(argv[++i], &header.VerDate) && header.VerDate != 0;
            have_date = true;
        } else if (arg == "--mem-addr") {
            ok = parse_u32(argv[++i], &header.MemAddr);
        } else if (arg == "--flag") {
            ok = parse_u32(argv[++i], &header.Flag);
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" doesn't get here and is taken as a path.
            fprintf(stderr, "vanta_image_pack: unknown option %s\n", arg.c_str());
            usage();
            return 2;
        } else {
            paths.push_back(argv[i]);
            continue;
        }
        if (!ok) {
            // The option branches have already advanced i, so argv[i] is the rejected value while
            // arg still holds the option name.
            fprintf(stderr, "vanta_image_pack: bad value for %s: %s\n", arg.c_str(), argv[i]);
            return 2;
        }
    }
    if (!have_version || !have_date || paths.size() != 2) {
        usage();
        return 2;
    }

    std::vector<uint8_t> body;
    if (!host_file::read_file(paths[0], &body)) {
        fprintf(stderr, "vanta_image_pack: cannot read %s: %s\n", paths[0], strerror(errno));
        return 1;
    }
    // Keeps header plus body within 32 bits, which also makes the narrowing cast to ImgLen
    // lossless.
    if (body.size() > 0xffffffffu - VANTA_IMG_HEADER_SIZE) {
        fprintf(stderr, "vanta_image_pack: %s is too large for an image\n", paths[0]);
        return 1;
    }
    header.ImgLen = static_cast<uint32_t>(body.size());
    header.Crc32 = VantaUtility_Crc32(body.data(), header.ImgLen);
    if (!write_file(paths[1], header, body)) {
        fprintf(stderr, "vanta_image_pack: cannot write %s: %s\n", paths[1], strerror(errno));
        // Runs after the message because remove may change errno, and keeps a partly written image
        // from being left behind.
        remove(paths[1]);
        return 1;
    }
    return 0;
}
