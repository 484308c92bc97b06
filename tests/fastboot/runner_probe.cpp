// A tiny child for the command runner's tests: it writes what its first argument names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

void WriteRaw(int stream, const char* data, std::size_t size) {
    FILE* file = stream == 1 ? stdout : stderr;
    std::fwrite(data, 1, size, file);
    std::fflush(file);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Byte for byte, as a native child writes: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "silent") return 0;
    if (mode == "burst250") {
        const std::string bytes(250, 'x');
        WriteRaw(1, bytes.data(), bytes.size());
    } else if (mode == "nul") {
        WriteRaw(1, "abc\0def", 7);
    } else if (mode == "interleave") {
        for (int i = 1; i <= 3; ++i) {
            const std::string out = "out" + std::to_string(i) + "\n";
            const std::string err = "err" + std::to_string(i) + "\n";
            WriteRaw(1, out.data(), out.size());
            WriteRaw(2, err.data(), err.size());
        }
    } else if (mode == "large") {
        const std::string line(99, 'y');
        const long count = argc > 2 ? std::atol(argv[2]) : 0;
        for (long i = 0; i < count; ++i) {
            WriteRaw(1, line.data(), line.size());
            WriteRaw(1, "\n", 1);
        }
    } else if (mode == "args") {
#ifdef _WIN32
        // Windows hands the child its line verbatim; show it bracketed.
        std::printf("[%s]", GetCommandLineA());
#else
        for (int i = 2; i < argc; ++i) std::printf("[%s]", argv[i]);
#endif
    } else if (mode == "mark") {
        FILE* file = std::fopen("probe-ran.mark", "w");
        if (file) std::fclose(file);
    } else if (mode == "stdin") {
        // A child without standard input must see its end at once.
        char c;
        const bool got = std::fread(&c, 1, 1, stdin) == 1;
        std::printf(got ? "input" : "no-input");
    }
    return 0;
}
