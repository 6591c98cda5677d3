// A page parser's program that names to its caller, in place of a page's process of its own,
// what the page it is asked for says:
//   the caller      the caller's own process
//   itself          this program
//   a pipe          the answer's pipe, which is no process at all
// It forks no page's process: whatever the caller does to what it is named, it does to that.
#include "htmlparse/childwork.h"
#include "htmlparse/pageparseformat.h"

#include <string_view>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace veldrin;

namespace {

std::string_view pageIn(int file)
{
    const off_t size = lseek(file, 0, SEEK_END);
    if (size < off_t(sizeof(pageparse::RequestHead)))
        return {};
    void* mapped = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, file, 0);
    if (mapped == MAP_FAILED)
        return {};
    return std::string_view(static_cast<const char*>(mapped), size_t(size)).substr(sizeof(pageparse::RequestHead));
}

int pidfdOf(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

int main()
{
    for (;;) {
        int fds[4];
        const int received = receiveDescriptors(STDIN_FILENO, fds, 4);
        if (received < 0)
            _exit(0);
        if (received == 4) {
            const std::string_view page = pageIn(fds[0]);
            const int named = page == "the caller" ? pidfdOf(getppid())
                : page == "itself"                 ? pidfdOf(getpid())
                                                   : dup(fds[2]);
            sendDescriptors(fds[1], &named, 1);
            close(named);
        }
        for (int i = 0; i < received; ++i)
            close(fds[i]);
    }
}
