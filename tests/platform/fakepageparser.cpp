// A page parser that misbehaves as the page it is handed tells it to, for the tests of what the
// program makes of its parser. It serves as the real one does, a process for each page, and
// that page's process does what the page names:
//   answer            a whole answer (fakeText, a link to "a", the title "fake"), then it ends
//   answer then hang  the same, then it never ends
//   pid               a whole answer whose text is the number of its page's process
//   descriptors       a whole answer whose text is how many descriptors its page's process holds
//   silent            answers nothing and never ends
//   garbage           bytes that are no answer, then it ends
//   wrong magic       an answer of another program
//   other version     an answer of another version of the format
//   huge text         a head that claims a text of 2^40 units, then it never ends
//   huge links        a head that claims links of 2^40 bytes, then it never ends
//   cut short         an answer whose text stops early, then it ends
//   crash             half a head, then it aborts
//   exit early        ends without a word
//   server dies       kills the parser's program (and so itself), having said nothing
//   server stops      stops the parser's program, so it takes no more requests, and says nothing
//   text past the bound    a whole answer whose text passes the answer's bound by a unit
//   title past the bound   a whole answer whose title, made into text, passes the bound
//   links past the bound   a whole answer with 3,000,000 empty links, which made absolute pass the
//                          bound
//   empty links past the bound  a whole answer with 6,000,000 empty links, whose places in a
//                          list alone pass the bound
//   links at the stop      a whole answer with 2,000,000 empty links, for a whole page sent
//                          50 ms before the request's deadline
//   claims the bound       a head that claims a text as large as the bound, a little of it, then
//                          it never ends
//   answer late       a whole answer after a second
// and, confined as the real parser's page's process confines itself, tries what it may not:
//   open a file       opens a file of the system's; answers where it could
//   connect a socket  makes a socket and connects it to the loopback; answers where it could
//   exec              starts another program in its place
//   allocate          maps more memory than its page's process may hold; answers where it could
// ("... unconfined": the same without the confinement, to show the call itself works).
#include "htmlparse/childwork.h"
#include "htmlparse/confinement.h"
#include "htmlparse/pageparseformat.h"
#include "htmlparse/pageparseserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace veldrin;

namespace {

constexpr std::u16string_view fakeText = u"answered by the fake parser";
constexpr std::string_view fakeTitle { "fake\0", 5 };
constexpr std::string_view fakeHrefs { "a\0", 2 };

// The request file, mapped as the real parser maps it; empty where it cannot be.
std::string_view requestIn(int file)
{
    struct stat about;
    if (fstat(file, &about) != 0 || about.st_size <= 0)
        return {};
    void* mapped = mmap(nullptr, size_t(about.st_size), PROT_READ, MAP_PRIVATE, file, 0);
    return mapped == MAP_FAILED ? std::string_view()
                                : std::string_view(static_cast<const char*>(mapped), size_t(about.st_size));
}

[[noreturn]] void hang()
{
    for (;;)
        pause();
}

pageparse::AnswerHead headFor(std::uint32_t wanted)
{
    const bool whole = wanted == std::uint32_t(pageparse::Wanted::WholePage);
    pageparse::AnswerHead head {};
    head.magic = pageparse::magic;
    head.version = pageparse::formatVersion;
    head.wanted = wanted;
    head.textUnits = fakeText.size();
    head.hrefsBytes = whole ? fakeHrefs.size() : 0;
    head.titleBytes = whole ? fakeTitle.size() : 0;
    return head;
}

void writeAnswer(ChildOutput& out, pageparse::AnswerHead head, std::u16string_view text = fakeText)
{
    head.textUnits = text.size();
    out.write(&head, sizeof head);
    out.write(text.data(), text.size() * sizeof(char16_t));
    out.write(fakeHrefs.data(), head.hrefsBytes);
    out.write(fakeTitle.data(), head.titleBytes);
    out.write(&pageparse::answerEnd, sizeof pageparse::answerEnd);
}

// `bytes` bytes, `unit` after `unit`, without ever holding more than a little of them.
void writeRepeated(ChildOutput& out, std::string_view unit, std::uint64_t bytes)
{
    std::string block;
    while (block.size() < 1024 * 1024)
        block.append(unit);
    while (bytes > 0) {
        const std::uint64_t step = std::min<std::uint64_t>(bytes, block.size());
        out.write(block.data(), step);
        bytes -= step;
    }
}

// A whole answer whose parts each repeat a unit: a text of `textUnits` 'a' and, for a whole
// page, `hrefsBytes` of empty links and a title of `titleBytes` - 1 'a' and its NUL.
void writeLargeAnswer(ChildOutput& out, std::uint32_t wanted, std::uint64_t textUnits, std::uint64_t hrefsBytes,
                      std::uint64_t titleBytes)
{
    pageparse::AnswerHead head = headFor(wanted);
    const bool whole = wanted == std::uint32_t(pageparse::Wanted::WholePage);
    head.textUnits = textUnits;
    head.hrefsBytes = whole ? hrefsBytes : 0;
    head.titleBytes = whole ? titleBytes : 0;
    out.write(&head, sizeof head);
    writeRepeated(out, std::string_view("a\0", 2), head.textUnits * sizeof(char16_t));
    writeRepeated(out, std::string_view("\0", 1), head.hrefsBytes);
    if (head.titleBytes > 0) {
        writeRepeated(out, "a", head.titleBytes - 1);
        out.write("", 1);
    }
    out.write(&pageparse::answerEnd, sizeof pageparse::answerEnd);
}

void sleepUntil(std::int64_t steadyNanoseconds)
{
    timespec at { time_t(steadyNanoseconds / 1000000000), long(steadyNanoseconds % 1000000000) };
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) { }
}

// Whether the forbidden `call` went through.
bool tried(std::string_view call, std::uint64_t pageBytes)
{
    if (call == "open a file")
        return open("/etc/passwd", O_RDONLY | O_CLOEXEC) >= 0;
    if (call == "connect a socket") {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in loopback {};
        loopback.sin_family = AF_INET;
        loopback.sin_port = htons(9);
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd >= 0
            && (connect(fd, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) == 0
                || errno == ECONNREFUSED);
    }
    if (call == "exec") {
        char* const line[] = { const_cast<char*>("true"), nullptr };
        execve("/bin/true", line, environ);
        return false;
    }
    if (call == "allocate") {
        const std::uint64_t most = pageparse::pageMemoryLimit(pageBytes);
        constexpr std::uint64_t step = 64 << 20;
        for (std::uint64_t mapped = 0; mapped <= most; mapped += step) {
            if (mmap(nullptr, step, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                == MAP_FAILED)
                return false;
        }
        return true;
    }
    return false;
}

int misbehave(int requestFile, int answer)
{
    const std::string_view input = requestIn(requestFile);
    pageparse::RequestHead request {};
    if (input.size() < sizeof request)
        return 2;
    std::memcpy(&request, input.data(), sizeof request);
    const std::string_view fault = input.substr(sizeof request);

    ChildOutput out(answer);
    pageparse::AnswerHead head = headFor(request.wanted);
    if (fault == "answer" || fault == "answer then hang") {
        writeAnswer(out, head);
        out.flush();
        if (fault == "answer then hang")
            hang();
    } else if (fault == "pid") {
        const std::string digits = std::to_string(getpid());
        writeAnswer(out, head, std::u16string(digits.begin(), digits.end()));
    } else if (fault == "descriptors") {
        int held = -1; // the listing's own is not counted
        if (DIR* listing = opendir("/proc/self/fd")) {
            while (const dirent* entry = readdir(listing))
                held += entry->d_name[0] != '.';
            closedir(listing);
        }
        const std::string digits = std::to_string(held);
        writeAnswer(out, head, std::u16string(digits.begin(), digits.end()));
    } else if (fault == "silent") {
        hang();
    } else if (fault == "garbage") {
        out.write("no answer at all, only bytes of some kind or other", 50);
    } else if (fault == "wrong magic" || fault == "other version") {
        if (fault == "wrong magic")
            head.magic += 1;
        else
            head.version += 1;
        writeAnswer(out, head);
    } else if (fault == "huge text" || fault == "huge links") {
        (fault == "huge text" ? head.textUnits : head.hrefsBytes) = std::uint64_t(1) << 40;
        out.write(&head, sizeof head);
        out.write(fakeText.data(), fakeText.size() * sizeof(char16_t));
        out.flush();
        hang();
    } else if (fault == "cut short") {
        out.write(&head, sizeof head);
        out.write(fakeText.data(), 4 * sizeof(char16_t));
    } else if (fault == "crash") {
        out.write(&head, sizeof head / 2);
        out.flush();
        std::abort();
    } else if (fault == "server dies") {
        kill(getppid(), SIGKILL);
        hang();
    } else if (fault == "server stops") {
        kill(getppid(), SIGSTOP);
        hang();
    } else if (fault == "text past the bound") {
        writeLargeAnswer(out, request.wanted, pageparse::maxAnswerBytes / sizeof(char16_t) + 1, 0, 1);
    } else if (fault == "title past the bound") {
        writeLargeAnswer(out, request.wanted, fakeText.size(), 0, pageparse::maxAnswerBytes / 4);
    } else if (fault == "links past the bound" || fault == "empty links past the bound") {
        writeLargeAnswer(out, request.wanted, fakeText.size(), fault == "links past the bound" ? 3'000'000 : 6'000'000,
                         5);
    } else if (fault == "links at the stop") {
        if (request.wanted == std::uint32_t(pageparse::Wanted::WholePage))
            sleepUntil(request.deadline - 50'000'000);
        writeLargeAnswer(out, request.wanted, fakeText.size(), 2'000'000, 5);
    } else if (fault == "claims the bound") {
        head.textUnits = pageparse::maxAnswerBytes / sizeof(char16_t);
        out.write(&head, sizeof head);
        out.write(fakeText.data(), fakeText.size() * sizeof(char16_t));
        out.flush();
        hang();
    } else if (fault == "answer late") {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        writeAnswer(out, head);
    } else if (fault.ends_with(" unconfined") || fault == "open a file" || fault == "connect a socket"
               || fault == "exec" || fault == "allocate") {
        const bool confined = !fault.ends_with(" unconfined");
        if (confined && !pageparse::confineToPage(answer, request.pageBytes))
            return 1;
        if (!tried(fault.substr(0, fault.find(" unconfined")), request.pageBytes))
            return 1;
        writeAnswer(out, head);
    } else if (fault != "exit early") {
        return 3;
    }
    out.flush();
    return 0;
}

} // namespace

int main()
{
    _exit(pageparse::servePageParses(STDIN_FILENO, &misbehave));
}
