#ifndef NUBESKO_MOC_TOKEN_H
#define NUBESKO_MOC_TOKEN_H

#include <string>

namespace Moc {

enum class TokenKind {
    Identifier, // names and keywords alike; the parser tells them apart
    Number,
    Literal,    // string or character literal, kept with its quotes
    Punct,      // one character, or "::", "->", "..."
    End,
};

struct Token {
    TokenKind kind { TokenKind::End };
    std::string text;
    int line { 0 };

    bool is(const char* s) const { return kind != TokenKind::End && text == s; }
    bool isIdentifier() const { return kind == TokenKind::Identifier; }
};

}

#endif
