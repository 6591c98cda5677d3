#include "htmlparse/confinement.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// The filter is a few dozen instructions of classic BPF, written out here rather than made by
// libseccomp: the parser's program is linked whole into itself, and this is all it would use of
// that library, which would build the same program at run time in each page's process.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define VELDRIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VELDRIN_SANITIZED 1
#endif
#endif

namespace veldrin::pageparse {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t thisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t thisArchitecture = AUDIT_ARCH_AARCH64;
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::uint32_t thisArchitecture = AUDIT_ARCH_RISCV64;
#else
#error "no system-call filter for the page's process on this architecture"
#endif

#ifdef VELDRIN_SANITIZED
constexpr bool sanitized = true;
// The runtime asks for what it needs to report well (the maps of the process, a symbolizer):
// refused, it reports what it can without them.
constexpr std::uint32_t forbidden = SECCOMP_RET_ERRNO | EPERM;
// Before it reads an object's type for a check, the runtime sees whether the memory can be read
// by writing it into a pipe of its own (so it writes where it will).
constexpr long sanitizerCalls[] = {
    SYS_pipe2, SYS_close, SYS_getpid, SYS_gettid, SYS_rt_sigprocmask, SYS_sigaltstack,
};
#else
constexpr bool sanitized = false;
constexpr std::uint32_t forbidden = SECCOMP_RET_KILL_PROCESS;
#endif
constexpr std::uint32_t allowed = SECCOMP_RET_ALLOW;

// What any parse needs beyond writing its answer and mapping memory: growing and giving back
// memory, giving way to its caller once the answer is sent, and leaving.
constexpr long plainCalls[] = {
    SYS_brk, SYS_munmap, SYS_mremap, SYS_madvise, SYS_sched_yield, SYS_exit, SYS_exit_group, SYS_rt_sigreturn,
};

// The low 32 bits of a system call's argument: the kernel reads a descriptor as 32 bits, and
// the protection bits lie there.
constexpr std::uint32_t argumentLow(int index)
{
    return std::uint32_t(offsetof(seccomp_data, args) + sizeof(std::uint64_t) * size_t(index)
                         + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? sizeof(std::uint32_t) : 0));
}

class Filter
{
public:
    void load(std::uint32_t offset) { add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void ret(std::uint32_t action) { add(BPF_STMT(BPF_RET | BPF_K, action)); }
    // Goes on where the loaded value is `value`, else skips `skip` instructions.
    void onlyIf(std::uint32_t value, std::uint8_t skip) { add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, skip)); }
    // Ends with `action` where the loaded value is not `value`.
    void endUnless(std::uint32_t value, std::uint32_t action)
    {
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 1, 0));
        ret(action);
    }
    // Ends with `action` where the loaded value is more than `value`.
    void endAbove(std::uint32_t value, std::uint32_t action)
    {
        add(BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, value, 0, 1));
        ret(action);
    }

    void allowCall(long call)
    {
        onlyIf(std::uint32_t(call), 1);
        ret(allowed);
    }
    // `call` on one of two descriptors in its first argument. (Each test below ends in a return
    // once its call matched: the next one finds the call's number still loaded.)
    void allowOn(long call, int fd, int other)
    {
        onlyIf(std::uint32_t(call), 5);
        load(argumentLow(0));
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(fd), 2, 0));
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(other), 1, 0));
        ret(forbidden);
        ret(allowed);
    }
    // `call` whose protection, its argument `index`, makes nothing executable: code of the
    // page's own is never run.
    void allowWithoutExecute(long call, int index)
    {
        onlyIf(std::uint32_t(call), 4);
        load(argumentLow(index));
        add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 0, 1));
        ret(forbidden);
        ret(allowed);
    }

    sock_fprog program() { return sock_fprog { static_cast<unsigned short>(m_code.size()), m_code.data() }; }

private:
    void add(sock_filter instruction) { m_code.push_back(instruction); }

    std::vector<sock_filter> m_code;
};

bool installFilter(int answer)
{
    Filter filter;
    filter.load(offsetof(seccomp_data, arch));
    filter.endUnless(thisArchitecture, SECCOMP_RET_KILL_PROCESS); // another architecture's calls, numbered otherwise
    filter.load(offsetof(seccomp_data, nr));
    // The calls allowed are tested from the highest number down, each after the test that the
    // number is no higher: a number between two allowed ones ends at the first test above it.
    // So do x32's calls, which reach the same kernel functions under numbers of their own; and
    // the filter costs little to install, where the kernel runs it on every number there is.
    enum class Rule
    {
        plain,
        onAnswer,
        withoutExecute
    };
    std::vector<std::pair<long, Rule>> rules;
    for (const long call : plainCalls)
        rules.emplace_back(call, Rule::plain);
#ifdef VELDRIN_SANITIZED
    for (const long call : sanitizerCalls)
        rules.emplace_back(call, Rule::plain);
#endif
    rules.emplace_back(SYS_mmap, Rule::withoutExecute);
    rules.emplace_back(SYS_mprotect, Rule::withoutExecute);
    rules.emplace_back(SYS_write, sanitized ? Rule::plain : Rule::onAnswer);
    rules.emplace_back(SYS_writev, sanitized ? Rule::plain : Rule::onAnswer); // the answer's parts in one call
    std::sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [call, rule] : rules) {
        filter.endAbove(std::uint32_t(call), forbidden);
        switch (rule) {
        case Rule::plain:
            filter.allowCall(call);
            break;
        case Rule::onAnswer:
            filter.allowOn(call, answer, STDERR_FILENO);
            break;
        case Rule::withoutExecute:
            filter.allowWithoutExecute(call, 2);
            break;
        }
    }
    filter.ret(forbidden);
    sock_fprog program = filter.program();
    // The mitigation of speculative store bypass guards secrets inside the process; the page's
    // process holds none but its own page, and is not made to pay for it.
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_SPEC_ALLOW, &program) == 0)
        return true;
    return errno == EINVAL && syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

} // namespace

std::uint64_t pageMemoryLimit(std::uint64_t pageBytes)
{
    constexpr std::uint64_t fixedBytes = 256ull << 20;
    constexpr std::uint64_t perPageByte = 64;
    return fixedBytes + perPageByte * pageBytes;
}

bool pageMemoryIsLimited()
{
    return !sanitized;
}

bool confineToPage(int answer, std::uint64_t pageBytes, const char** failedCall)
{
    const auto failed = [failedCall](const char* call) {
        if (failedCall != nullptr)
            *failedCall = call;
        return false;
    };
    if (pageMemoryIsLimited()) {
        const rlimit most { pageMemoryLimit(pageBytes), pageMemoryLimit(pageBytes) };
        if (setrlimit(RLIMIT_AS, &most) != 0)
            return failed("setrlimit");
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failed("prctl");
    return installFilter(answer) || failed("seccomp");
}

} // namespace veldrin::pageparse
