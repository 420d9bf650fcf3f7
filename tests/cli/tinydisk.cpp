// tinydisk FOLDER SIZE LISTING PROGRAM [ARGUMENT...]
//
// Run under `unshare -rm` (a user and mount namespace of its own, so that nothing outside sees
// the mount): mounts a tmpfs of SIZE (as tmpfs takes it: "64k") on FOLDER, runs PROGRAM with
// the arguments, then writes the path of everything left below FOLDER, one a line and relative
// to it, to the file LISTING (which lies outside FOLDER). Ends with PROGRAM's exit code; 125
// when the tmpfs cannot be mounted, 126 when it is called wrongly.

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: tinydisk FOLDER SIZE LISTING PROGRAM [ARGUMENT...]\n");
        return 126;
    }
    const std::filesystem::path folder = argv[1];
    const std::string options = std::string("size=") + argv[2] + ",mode=0777";
    if (::mount("none", argv[1], "tmpfs", 0, options.c_str()) != 0) {
        std::perror("tinydisk: mount");
        return 125;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[4], argv + 4);
        std::perror("tinydisk: exec");
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return 126;
    std::ofstream listing(argv[3]);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        listing << entry.path().lexically_relative(folder).string() << '\n';
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
