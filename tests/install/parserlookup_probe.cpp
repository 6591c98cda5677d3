// Reads one page as the program does, with the parser found by the program's own rule: copied
// beside an installed program, it shows whether the program there reads pages. Prints where it
// looked and the page's text; the exit status says whether there was a text.
#include "platform/innertext.h"
#include "platform/pageparse.h"

#include <chrono>
#include <cstdio>

int main()
{
    const veldrin::ParseStop stop { nullptr, std::chrono::steady_clock::now() + std::chrono::seconds(20) };
    const std::optional<QString> text = veldrin::innerTextOfUtf8Html(QByteArrayView("<p>read by the parser</p>"), stop);
    std::printf("%s\n%s\n", veldrin::pageParserProgram().c_str(), text ? text->toStdString().c_str() : "(no text)");
    return text ? 0 : 1;
}
