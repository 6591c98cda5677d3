/*
 * Tests that readAnswer accepts an answer only when its bytes follow the layout answerOf writes: a
 * head, then the UTF-16 text, then the hrefs, base href and title pieces, then an end marker. The
 * first test checks that the text is repaired, including where a surrogate pair is split between
 * two reads. The second test checks which answers are accepted and which are refused: other magic
 * or version numbers, a different request, strings without their closing NUL, and answers cut
 * short. Each case goes through read, which wraps the bytes in a BytesSource.
 */
#include "platform/pageparseanswer.h"
#include "support/printers.h"

#include <QStringList>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace veldrin {
namespace {

using pageparse::AnswerHead;

// The pieces of one answer before they are laid out; each entry in hrefs, baseHref and titlePieces
// ends in a NUL, and the text is held in UTF-16 units.
struct AnswerParts
{
    // Written into the head; its default matches read's default, so most cases agree with the
    // request without saying so.
    Wanted wanted = Wanted::WholePage;
    std::u16string text;
    std::string hrefs;
    std::string baseHref;
    std::string titlePieces;
};

// An answer's bytes as the parser writes them, its head changed by `change`.
std::string answerOf(const AnswerParts& parts, const std::function<void(AnswerHead&)>& change = {})
{
    // Value-initialised, so any head field not set below is zero.
    AnswerHead head {};
    head.magic = pageparse::magic;
    head.version = pageparse::formatVersion;
    head.wanted = std::uint32_t(parts.wanted);
    // Counts UTF-16 units, not bytes; for example u"a\U0001F600b" is 4 units, which take 8 bytes
    // in the body.
    head.textUnits = parts.text.size();
    head.hrefsBytes = parts.hrefs.size();
    head.baseHrefBytes = parts.baseHref.size();
    head.titleBytes = parts.titlePieces.size();
    // Runs after the sizes are filled in, so a case can change one field while the body still
    // matches the other fields.
    if (change)
        change(head);
    // The head is copied as raw memory, in the host's byte order and struct layout.
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes.append(reinterpret_cast<const char*>(parts.text.data()), parts.text.size() * sizeof(char16_t));
    // The sections have no separators; a reader can tell them apart only by the sizes in the head.
    bytes += parts.hrefs + parts.baseHref + parts.titlePieces;
    // The end marker comes last, so dropping even its last byte leaves an answer without its end.
    bytes.append(reinterpret_cast<const char*>(&pageparse::answerEnd), sizeof pageparse::answerEnd);
    return bytes;
}

// Reads as a whole-page request unless told otherwise; the refused cases pass another request to
// cause a mismatch.
std::optional<ParseResult> read(std::string_view bytes, Wanted wanted = Wanted::WholePage)
{
    BytesSource source(bytes);
    return readAnswer(source, wanted);
}

// The text is made well formed as it arrives, also where a pair is split between two reads (the
// first read takes 32,768 units): a surrogate without its other half, and a NUL, which no
// page's text holds, become U+FFFD; a whole pair stays.
TEST(PageParseAnswer, TheTextIsMadeWellFormedAsItArrives)
{
    // With 32,767 units here, the next unit is the 32,768th and last of the first read, so a pair
    // that starts there is split across the two reads.
    const std::u16string firstRead(32767, u'a');
    const struct
    {
        const char* what;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        { "a pair", u"a\U0001F600b", u"a\U0001F600b" },
        { "a high half alone",
          u"a\xD83D"
          u"b",
          u"a\uFFFDb" },
        { "a low half alone",
          u"a\xDE00"
          u"b",
          u"a\uFFFDb" },
        { "a high half at the end", u"ab\xD83D", u"ab\uFFFD" },
        { "two high halves and a low", u"\xD83D\xD83D\xDE00", u"\uFFFD\U0001F600" },
        { "a NUL", std::u16string(u"a\0b", 3), u"a\uFFFDb" },
        { "a pair across two reads", firstRead + u"\U0001F600b", firstRead + u"\U0001F600b" },
        { "a high half alone at the end of a read",
          firstRead
              + u"\xD83D"
                u"b",
          firstRead + u"\uFFFDb" },
        { "a low half alone at the start of a read", firstRead + u"a\xDE00", firstRead + u"a\uFFFD" },
    };
    // Each case is put in a whole-page answer that carries no hrefs, base href or title.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerParts parts;
        parts.text = c.text;
        const std::optional<ParseResult> result = read(answerOf(parts));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->text, QString::fromStdU16String(c.expected));
    }
}

// An answer is believed only whole, for what was asked and with its strings ended; a <base
// href> is told apart from none.
TEST(PageParseAnswer, OnlyAWholeAnswerToTheRequestIsRead)
{
    // Two NUL-ended hrefs and one NUL-ended title piece; the facts keep them as raw bytes, NULs
    // included.
    AnswerParts whole;
    whole.text = u"text";
    whole.hrefs = std::string("a\0b\0", 4);
    whole.titlePieces = std::string("t\0", 2);
    const std::optional<ParseResult> result = read(answerOf(whole));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, QStringLiteral("text"));
    EXPECT_EQ(result->facts.hrefs, whole.hrefs);
    EXPECT_EQ(result->facts.titlePieces, whole.titlePieces);
    // An empty baseHref section means no <base href>, which differs from a present but empty one.
    EXPECT_FALSE(result->facts.hasBaseHref);

    AnswerParts based = whole;
    // The value comes back without its closing NUL.
    based.baseHref = std::string("/sub/\0", 6);
    const std::optional<ParseResult> withBase = read(answerOf(based));
    ASSERT_TRUE(withBase);
    EXPECT_TRUE(withBase->facts.hasBaseHref);
    EXPECT_EQ(withBase->facts.baseHref, "/sub/");

    AnswerParts textOnly;
    textOnly.wanted = Wanted::Text;
    textOnly.text = u"text";
    // A text request answered with text alone is accepted; it has no href or title sections.
    EXPECT_TRUE(read(answerOf(textOnly), Wanted::Text));

    // The last href and title below lack their closing NUL, and both answers must be refused.
    AnswerParts unended = whole;
    unended.hrefs = "a";
    AnswerParts untitled = whole;
    untitled.titlePieces = "t";
    // The 8-byte body of "text" plus the strings follow the head; "cut short" keeps only 3 of
    // those bytes.
    const std::string wholeBytes = answerOf(whole);
    const struct
    {
        const char* what;
        std::string bytes;
        Wanted wanted;
    } refused[] = {
        { "another program", answerOf(whole, [](AnswerHead& head) { head.magic += 1; }), Wanted::WholePage },
        { "another version", answerOf(whole, [](AnswerHead& head) { head.version += 1; }), Wanted::WholePage },
        { "another request", wholeBytes, Wanted::Text },
        { "facts for a text", answerOf(whole, [](AnswerHead& head) { head.wanted = std::uint32_t(Wanted::Text); }),
          Wanted::Text },
        { "a link not ended", answerOf(unended), Wanted::WholePage },
        { "a title not ended", answerOf(untitled), Wanted::WholePage },
        { "without its end", wholeBytes.substr(0, wholeBytes.size() - 1), Wanted::WholePage },
        { "cut short", wholeBytes.substr(0, sizeof(AnswerHead) + 3), Wanted::WholePage },
        { "only half a head", wholeBytes.substr(0, sizeof(AnswerHead) / 2), Wanted::WholePage },
    };
    // Every one of these must give no result, not a partial one.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(read(c.bytes, c.wanted));
    }
}

} // namespace
} // namespace veldrin
