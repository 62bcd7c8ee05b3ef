// Ends of a firmware run on the host: a record of what ended it, thrown through the firmware's
// frames and caught by the runner or the test.
#include <cstdio>

#include "Sim.h"
#include "SimInternal.h"

namespace sim {

namespace {

std::vector<std::function<void(RunEnd&)>>& observers()
{
    static std::vector<std::function<void(RunEnd&)>> list;
    return list;
}

}  // namespace

// The first entry with the name wins when a name was added twice. A word that is absent cannot be
// told from one that equals the fallback.
uint64_t RunEnd::word(const std::string& name, uint64_t fallback) const
{
    for (const auto& w : words) {
        if (w.first == name) {
            return w.second;
        }
    }
    return fallback;
}

void on_run_end(std::function<void(RunEnd&)> observer)
{
    observers().push_back(std::move(observer));
}

// Observers run in registration order on the same record, so a later one sees the words added by
// earlier ones. They run before the throw, while the firmware's frames are still intact.
void end_run(RunEnd end)
{
    for (auto& observer : observers()) {
        observer(end);
    }
    throw RunEndException{std::move(end)};
}

// Throws directly instead of going through end_run, so observers are not called and the record
// carries no device words.
void model_error(const std::string& detail)
{
    RunEnd end;
    end.kind = "model-error";
    end.exit_status = kExitModelError;
    end.detail = detail;
    throw RunEndException{std::move(end)};
}

// Only RunEndException is turned into a record; other exceptions pass through to the caller. A
// normal return keeps the default exit status, kExitReturned.
RunEnd run(const std::function<void()>& body)
{
    try {
        body();
    } catch (RunEndException& e) {
        return e.end;
    }
    RunEnd end;
    end.kind = "return";
    return end;
}

// Only detail is escaped, so kind and the word names must not contain quotes or backslashes.
// "detail" is left out when empty, but "words" is always written, as {} if there are none.
bool write_run_end(const std::string& path, const RunEnd& end)
{
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    fprintf(f, "{\"kind\": \"%s\", \"exit_status\": %d, \"addr\": %llu", end.kind.c_str(), end.exit_status,
            static_cast<unsigned long long>(end.addr));
    if (!end.detail.empty()) {
        fprintf(f, ", \"detail\": \"");
        for (char c : end.detail) {
            if (c == '"' || c == '\\') {
                fputc('\\', f);
            }
            // Control characters become spaces, so a newline cannot break the JSON string. Without
            // the cast, bytes from 0x80 up would be negative where char is signed and would be
            // blanked too.
            fputc((static_cast<unsigned char>(c) < 0x20) ? ' ' : c, f);
        }
        fputc('"', f);
    }
    fprintf(f, ", \"words\": {");
    for (size_t i = 0; i < end.words.size(); i++) {
        fprintf(f, "%s\"%s\": %llu", i ? ", " : "", end.words[i].first.c_str(),
                static_cast<unsigned long long>(end.words[i].second));
    }
    fprintf(f, "}}\n");
    // fclose flushes what is still buffered, so a failure at that point also reports false.
    return fclose(f) == 0;
}

}  // namespace sim
