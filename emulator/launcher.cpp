// nubesko-emu: picks the emulator compiled for a build's SDK platform and runs it with the
// same arguments. A plug-in build can only run in a process built against its own
// generation's headers, so there is one emulator executable per platform beside this one.

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

const char* platformOf(const std::string& build)
{
    static const struct { const char* build; const char* platform; } table[] = {
        { "gen1", "gen1" },
        { "gen2-r1", "gen2-r1" },
        { "gen2-r2", "gen2-r2" },
        { "gen3-y75", "gen3" },
        { "gen3-y90", "gen3" },
    };
    for (const auto& row : table) {
        if (build == row.build)
            return row.platform;
    }
    return nullptr;
}

std::string executableDirectory()
{
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return ".";
    std::string exe(self, static_cast<size_t>(length));
    return exe.substr(0, exe.rfind('/'));
}

} // namespace

int main(int argc, char** argv)
{
    std::string build;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            // Every platform's emulator takes the same options: any of them can tell.
            build = "gen1";
            break;
        }
        if (strcmp(argv[i], "--build") == 0 && i + 1 < argc)
            build = argv[i + 1];
    }
    if (build.empty()) {
        fprintf(stderr, "nubesko-emu: missing --build (gen1, gen2-r1, gen2-r2, gen3-y75 or gen3-y90)\n");
        return 2;
    }
    const char* platform = platformOf(build);
    if (!platform) {
        fprintf(stderr, "nubesko-emu: unknown build %s (gen1, gen2-r1, gen2-r2, gen3-y75 or gen3-y90)\n", build.c_str());
        return 2;
    }
    std::string emulator = executableDirectory() + "/nubesko-emu-" + platform;
    argv[0] = const_cast<char*>(emulator.c_str());
    execv(emulator.c_str(), argv);
    fprintf(stderr, "nubesko-emu: cannot run %s: %s\n", emulator.c_str(), strerror(errno));
    return 1;
}
