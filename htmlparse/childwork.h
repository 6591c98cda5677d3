#pragma once

#include "htmlparse/parsestop.h"

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Processes of the program's own that do work for it: started, handed their input, read back
// while the caller watches a stop, and ended. Some pages keep the parser busy for many seconds
// in places where it cannot be stopped from inside; a process can always be ended, at once, and
// with it all the memory its work took. No wait for a process here is unbounded.
namespace veldrin {

// Where a child process writes what it hands back to its caller. Buffered: what is written is
// sent at the latest by flush(). Where the caller is gone, the child ends.
class ChildOutput
{
public:
    explicit ChildOutput(int fd);

    void write(const void* bytes, size_t size);
    void flush();

private:
    static constexpr size_t bufferBytes = 64 * 1024;
    int m_fd;
    size_t m_used = 0;
    std::vector<char> m_buffer;
};

// Writes `parts` (at most eight that are not empty) to `fd` one after the other, straight from
// where they lie, in as few calls as the descriptor takes them: false where it cannot, and for
// more parts.
bool writeParts(int fd, std::initializer_list<std::string_view> parts);

struct StartedProcess
{
    pid_t pid = -1;
    int pidfd = -1; // opened before the child could be reaped: it is the child's for sure
};

// Why no process could be had: the system call that failed ("posix_spawn", "pidfd_open") and
// its error.
struct StartFailure
{
    const char* call = "";
    int error = 0;
};

// Starts `program` with `arguments` (its name first) as its command line, `input` as its
// standard input, `output` as its standard output (-1: none to write to), the caller's
// standard error, no other descriptor of the caller's (no socket or file of the caller is kept
// open by it) and the signals of a new program. The child is spawned, not forked: the caller's
// memory is neither copied nor shared copy on write, so a large caller pays nothing for it, and
// the child runs as a program of its own, free of the caller's locks. No value where no
// process could be had, and then why in `failure`, where given.
std::optional<StartedProcess> startProcess(const std::string& program, const std::vector<std::string>& arguments,
                                           int input, int output, StartFailure* failure = nullptr);

// Ends the process behind `pidfd`, whatever it is doing, once `grace` has passed without its
// ending by itself, waits for its end and closes `pidfd`; one that is the caller's own child
// (`ownChild`, else -1) is reaped. A killed process is gone within moments; it is waited for a
// second at the most, and a child still there then is reaped by a thread of its own.
void endProcess(int pidfd, pid_t ownChild, std::chrono::milliseconds grace = {});

// Ends the process behind `pidfd`, whatever it is doing, without waiting for its end: a
// caller that has all it wanted from it need not wait for the kernel to take it down. The
// process is counted by processesEnding() until it is seen to have ended; its parent reaps it.
void endProcessUnwaited(int pidfd);

// How many of the processes handed to endProcessUnwaited have not ended, each waited for a
// second at the most (a killed process is gone within moments): nothing the caller was done
// with is left running where this says 0. Safe from any thread.
int processesEnding();

// Whether the process behind `pidfd` has ended, or ends within `within`.
bool hasEnded(int pidfd, std::chrono::milliseconds within = {});

// Waits until `fd` has something to read, or its other end is closed: false once `stop` is
// reached first.
bool awaitReadable(int fd, const ParseStop& stop);

// A file in memory holding `parts` one after the other, read from its start: a child is handed
// its input whole, and the caller never waits for the child to take it. -1 where none can be
// had, with errno saying why; a file-size limit below the parts is such a case (EFBIG), never
// a signal.
int memoryFileOf(std::initializer_list<std::string_view> parts);

// Sends `count` descriptors (at most four) with one byte over a Unix socket, without waiting:
// false where they cannot be sent now (the other end is gone, or takes nothing more).
bool sendDescriptors(int socket, const int* fds, int count);

// The descriptors that came with the next message of a Unix socket, close-on-exec, into `fds`:
// how many; -1 at the socket's end, on an error, or where more than `most` came (all closed).
int receiveDescriptors(int socket, int* fds, int most);

// A process at work for the caller, whose result is read while the caller watches a stop.
class ChildWork
{
public:
    // Takes over `pidfd`, with which the process is ended and seen to end, and `output`, where
    // it writes. `ownChild` where it is the caller's own child, to reap, and then its end is
    // waited for; -1 where its own parent reaps it, and its end is not waited for
    // (endProcessUnwaited).
    ChildWork(int pidfd, int output, pid_t ownChild = -1);
    ~ChildWork(); // ends the process where it is still there
    ChildWork(const ChildWork&) = delete;
    ChildWork& operator=(const ChildWork&) = delete;

    // The next `size` bytes the process wrote. False once `stop` is reached first, or when it
    // ended without writing them: it has then been ended.
    bool read(void* into, size_t size, const ParseStop& stop);

    // Ends the process, whatever it is doing (endProcess, or endProcessUnwaited where it is
    // not the caller's own child): once all it had to say has been read, what it does after
    // that is no business of the caller's.
    void end();

private:
    static constexpr size_t bufferBytes = 64 * 1024;
    int m_pidfd;
    int m_fd;
    pid_t m_ownChild;
    // Not zeroed: only what a read put in it is handed out.
    std::unique_ptr<char[]> m_buffer = std::make_unique_for_overwrite<char[]>(bufferBytes);
    size_t m_begin = 0; // what of m_buffer is read but not yet handed out
    size_t m_end = 0;
};

} // namespace veldrin
