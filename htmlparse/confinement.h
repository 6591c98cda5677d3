#pragma once

#include <cstdint>

// What the process that reads a page may still do once it has its request in hand. The page is
// hostile input to gumbo, a parser nobody maintains any more: a page that found a memory fault
// in it would run with everything the user may do, and one that makes it allocate without end
// would take the machine's memory. So before the page is read the process gives up, for good,
// all but what a parse and its answer need.
namespace veldrin::pageparse {

// The most address space a page's process may hold for a page of `pageBytes`. A parse takes a
// multiple of its page (gumbo's tree, the text, the facts): about 25 times a page of ordinary
// markup, 45 times one whose link left open is copied into every paragraph, 75 times one of
// tables nested in each other's cells. The fixed part covers the process itself and a small
// page, with room to spare.
std::uint64_t pageMemoryLimit(std::uint64_t pageBytes);

// Whether this build keeps a page's process within pageMemoryLimit. The sanitizers' runtime
// reserves terabytes of address space for itself before any page comes in, so a sanitizer build
// runs its pages without the limit.
bool pageMemoryIsLimited();

// Confines the calling process, for good, to the work on one page of `pageBytes` whose answer it
// writes to `answer`: no new privileges (no set-user-ID program can give it more), at most
// pageMemoryLimit of address space, and no system call but those that map and give back memory,
// write to `answer` or the standard error, and end the process. Any other call ends the process
// at once. (A sanitizer build lets its runtime probe memory through a pipe of its own and
// write where it will, and has any other call refused rather than ended: its runtime makes a
// few calls of its own to report well, and reports what it can without them.) False where any of it could not be done:
// the page must then not be read.
bool confineToPage(int answer, std::uint64_t pageBytes);

} // namespace veldrin::pageparse
