// A tiny child for the command runner's tests: it writes what its first argument names.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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
        // The count first, so that no arguments still gives an answer.
        std::printf("%d args", argc - 2);
        for (int i = 2; i < argc; ++i) std::printf("[%s]", argv[i]);
#endif
    } else if (mode == "mark" && argc > 2) {
        // Creates the marker file its caller names; later arguments are only padding.
        FILE* file = std::fopen(argv[2], "w");
        if (file) std::fclose(file);
    } else if (mode == "linger" && argc > 3) {
        // Marks that it runs, then keeps running for the seconds named.
        FILE* file = std::fopen(argv[2], "w");
        if (file) std::fclose(file);
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[3])));
#ifdef _WIN32
    } else if (mode == "pipe-ends") {
        // Which ends of a pipe this child holds: its output must be a pipe's writing (client)
        // end, and it must hold no reading (server) end, its own pipe's least of all.
        const HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD flags = 0;
        const bool clientOut =
            GetNamedPipeInfo(hOut, &flags, nullptr, nullptr, nullptr) && !(flags & PIPE_SERVER_END);
        int readEnds = 0;
        for (UINT_PTR value = 4; value < 0x10000; value += 4) {
            const auto h = reinterpret_cast<HANDLE>(value);
            if (h == hOut || h == GetStdHandle(STD_ERROR_HANDLE)) continue;
            if (GetNamedPipeInfo(h, &flags, nullptr, nullptr, nullptr) &&
                (flags & PIPE_SERVER_END)) {
                ++readEnds;
            }
        }
        std::printf("output %s, %d read ends", clientOut ? "writes" : "unknown", readEnds);
    } else if (mode == "other-pipes") {
        // How many pipe ends, of either kind, this child holds besides its own output.
        int others = 0;
        for (UINT_PTR value = 4; value < 0x10000; value += 4) {
            const auto h = reinterpret_cast<HANDLE>(value);
            if (h == GetStdHandle(STD_OUTPUT_HANDLE) || h == GetStdHandle(STD_ERROR_HANDLE)) {
                continue;
            }
            DWORD flags = 0;
            if (GetNamedPipeInfo(h, &flags, nullptr, nullptr, nullptr)) ++others;
        }
        std::printf("%d other pipe ends", others);
#endif
    } else if (mode == "stdin") {
        // A child without standard input must see its end at once.
        char c;
        const bool got = std::fread(&c, 1, 1, stdin) == 1;
        std::printf(got ? "input" : "no-input");
    }
    return 0;
}
