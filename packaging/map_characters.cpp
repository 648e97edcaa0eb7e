// Prints the manual page's list of map characters, roff lines made from the editor's own tile
// table at build time, so that the page cannot tell another table than the program reads.
#include <cstdio>
#include <string>

#include "document/Palette.h"
#include "mapformat/TileCodes.h"

namespace {

// A map character as a roff word: a leading escape keeps "." and "'" from starting a request,
// and the characters roff takes for its own are named.
std::string Roff(char c) {
    switch (c) {
        case '"':
            return "\\(dq";
        case '\\':
            return "\\e";
        case '-':
            return "\\-";
        default:
            return std::string("\\&") + c;
    }
}

}  // namespace

int main() {
    using namespace lodeforge;
    std::string page =
        ".SH MAP CHARACTERS\n"
        "Each cell of a map line is one character.\n"
        "The editor reads and writes these, each for its tile:\n";
    for (int position = 0; position < PaletteSize; ++position) {
        const auto cell = static_cast<TCell>(position);
        const char written = MapCharOfPosition(cell);
        page += ".TP\n.B " + Roff(written) + "\n" + std::string(Palette[position].Text);
        for (int byte = 0x21; byte < 0x7F; ++byte) {
            const char c = static_cast<char>(byte);
            if (c != written && PositionOfMapChar(c) == cell) {
                page += "; also read from\n.B " + Roff(c) + "\\&\n(written as\n.BR " +
                        Roff(written) + " )";
            }
        }
        page += "\n";
    }
    page += ".PP\nA space is an empty cell.\nThe characters";
    bool first = true;
    for (const TTileCode& code : TileCodes) {
        if (IsEmptyCell(PositionOfMapChar(code.MapChar))) {
            page += std::string(first ? "\n" : ",\n") + ".B " + Roff(code.MapChar);
            first = false;
        }
    }
    page +=
        "\nand every character not listed here stand for no tile: the editor leaves their "
        "cells empty, and\n.B check\nreports each\n.RB ( no\\-tile\\-character ).\n";
    std::fputs(page.c_str(), stdout);
    return std::ferror(stdout) != 0 ? 1 : 0;
}
