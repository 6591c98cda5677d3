// libFuzzer target: any bytes as the page parser's answer, read as the program reads one, then
// made into the page the lookups read. Whatever comes in, nothing crashes, and what comes out is
// well-formed text without NUL, within the answer's bound.
//
// The first byte chooses what was asked (its lowest bit: the text alone or the whole page) and
// whether the head's magic and version are put in place before the rest (its next bit), so that
// most inputs reach the answer's parts and the rest try heads of every kind.

#include "fuzz/require.h"
#include "htmlparse/pageparseformat.h"
#include "platform/pageparseanswer.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <string>
#include <utility>

namespace {

void requireWellFormed(const QString& text, const char* what)
{
    require(text.isValidUtf16(), what);
    require(!text.contains(QChar(0)), what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const veldrin::Wanted wanted = (data[0] & 1) ? veldrin::Wanted::WholePage : veldrin::Wanted::Text;
    std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 2) {
        const std::uint32_t version = veldrin::pageparse::formatVersion;
        answer.insert(0, reinterpret_cast<const char*>(&version), sizeof version);
        answer.insert(0, reinterpret_cast<const char*>(&veldrin::pageparse::magic), sizeof veldrin::pageparse::magic);
    }

    veldrin::BytesSource source(answer);
    std::optional<veldrin::ParseResult> result = veldrin::readAnswer(source, wanted);
    if (!result)
        return 0;
    requireWellFormed(result->text, "text");
    require(std::uint64_t(result->text.size()) * 2 <= veldrin::pageparse::maxAnswerBytes, "text within the bound");
    if (wanted == veldrin::Wanted::Text) {
        require(result->facts.hrefs.empty() && result->facts.titlePieces.empty() && !result->facts.hasBaseHref,
                "no facts for a text");
        return 0;
    }
    const std::optional<veldrin::HtmlPage> page = veldrin::assembledPage(
        std::move(*result), QUrl(QStringLiteral("http://127.0.0.1:8080/dir/page.htm")), nullptr);
    require(page.has_value(), "a small answer's page");
    requireWellFormed(page->innerText, "page's text");
    requireWellFormed(page->title, "title");
    for (const QString& link : page->links)
        require(link.isValidUtf16(), "link");
    return 0;
}
