#pragma once

#include <cstdint>
#include <limits>

namespace veldrin::pageparse {

// What the program and its page parser say to each other. Both are built together, but a parser
// of another build can stand beside the program: a request and an answer each start with this
// magic and the format's version, and one that does not is refused whole. The parser is
// trusted with nothing: what it answers is read as input from outside.
inline constexpr std::uint64_t magic = 0x31'45'47'41'50'44'4C'56; // "VLDPAGE1"
inline constexpr std::uint32_t formatVersion = 2;

enum class Wanted : std::uint32_t
{
    Text = 1, // the body's text
    WholePage = 2, // the text and the document's facts
};

inline constexpr std::int64_t noDeadline = std::numeric_limits<std::int64_t>::max();

// The start of a request; the page, as UTF-8, follows it to the end.
struct RequestHead
{
    std::uint64_t magic;
    std::uint32_t version;
    std::uint32_t wanted;
    std::int64_t deadline; // steady-clock nanoseconds, the same in every process; noDeadline for none
    std::uint64_t pageBytes;
};

// The start of an answer. Its parts follow in this order, then answerEnd: an answer without it
// is cut short. A whole page's facts are the page's UTF-8 in NUL-ended strings, as gumbo's
// values are (they hold no NUL); a text has none of them.
struct AnswerHead
{
    std::uint64_t magic;
    std::uint32_t version;
    std::uint32_t wanted;
    std::uint64_t textUnits; // the body's text, UTF-16 code units
    std::uint64_t hrefsBytes; // every href of a link, one after the other, each NUL-ended
    std::uint64_t baseHrefBytes; // the first <base href>, NUL-ended; 0 where there is none
    std::uint64_t titleBytes; // the text pieces of the first <title>, each NUL-ended
};

inline constexpr std::uint64_t answerEnd = ~magic;

// The most a page's answer may cost the program: its text, its facts and the links and title
// made of them, counted as they are read and made. A quarter of a GiB. The largest page the
// program fetches (16 MiB) gives at most 64 MiB of text (two units for a byte of the page: a line
// end inside <pre> gives CR LF), and an honest page's links are a fraction of its size; a link
// left open is copied into each paragraph after it, as a browser copies it, and even 100,000
// paragraphs after a 200-byte link cost some 70 MiB as links. A page past it is one that cannot
// be parsed, where without a bound a hostile one took gigabytes; several pages can be read at
// once, each within its own bound.
inline constexpr std::uint64_t maxAnswerBytes = std::uint64_t(256) << 20;

// What the parts an answer's head claims take as they cross: their sum where each part is
// within the bound (so the sum cannot overflow), else more than the bound.
constexpr std::uint64_t answerBytes(const AnswerHead& head)
{
    if (head.textUnits > maxAnswerBytes || head.hrefsBytes > maxAnswerBytes || head.baseHrefBytes > maxAnswerBytes
        || head.titleBytes > maxAnswerBytes)
        return maxAnswerBytes + 1;
    return head.textUnits * sizeof(char16_t) + head.hrefsBytes + head.baseHrefBytes + head.titleBytes;
}

} // namespace veldrin::pageparse
