/*
 * Turns C++ source text into a flat token list closed by an End token, dropping whitespace,
 * comments and preprocessor directives. tokenize() picks a branch from the current character and
 * the one after it; the helpers it calls advance the shared m_pos and m_line. A failure is kept as
 * a message and a line.
 */
#include "Lexer.h"

#include <cctype>

namespace Moc {

namespace {

// The cast is needed because isalpha() is undefined for negative values, which bytes above 127
// have where char is signed.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}

Lexer::Lexer(const std::string& source)
    : m_src(source)
{
}

// Returns false so that a caller can record the error and leave in one statement.
bool Lexer::fail(const std::string& message, int line)
{
    m_error = message;
    m_errorLine = line;
    return false;
}

// The text runs from begin up to m_pos, so m_pos must already be past the token.
void Lexer::push(TokenKind kind, std::size_t begin, int line)
{
    m_tokens.push_back(Token { kind, m_src.substr(begin, m_pos - begin), line });
}

// Looks back over blanks only: the # in "  #define" qualifies, the one in "a # b" does not.
bool Lexer::atLineStart() const
{
    for (std::size_t i = m_pos; i > 0; --i) {
        char c = m_src[i - 1];
        if (c == '\n')
            return true;
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

void Lexer::skipPreprocessorLine()
{
    // A directive runs to the first newline not escaped by a backslash; comments inside it
    // may span lines too.
    while (m_pos < m_src.size()) {
        char c = m_src[m_pos];
        if (c == '\\' && m_pos + 1 < m_src.size() && (m_src[m_pos + 1] == '\n' || m_src[m_pos + 1] == '\r')) {
            // A backslash before CR LF skips three characters, before a lone LF or CR two; either
            // way one line is counted.
            m_pos += (m_src[m_pos + 1] == '\r' && m_pos + 2 < m_src.size() && m_src[m_pos + 2] == '\n') ? 3 : 2;
            ++m_line;
        } else if (c == '/' && m_pos + 1 < m_src.size() && m_src[m_pos + 1] == '*') {
            if (!skipBlockComment())
                return;
        } else if (c == '/' && m_pos + 1 < m_src.size() && m_src[m_pos + 1] == '/') {
            while (m_pos < m_src.size() && m_src[m_pos] != '\n')
                ++m_pos;
        } else if (c == '\n') {
            // The newline stays unread, so that tokenize() counts it.
            return;
        } else {
            ++m_pos;
        }
    }
}

bool Lexer::skipBlockComment()
{
    int startLine = m_line;
    m_pos += 2;
    while (m_pos + 1 < m_src.size() && !(m_src[m_pos] == '*' && m_src[m_pos + 1] == '/')) {
        if (m_src[m_pos] == '\n')
            ++m_line;
        ++m_pos;
    }
    if (m_pos + 1 >= m_src.size())
        return fail("unterminated comment", startLine);
    m_pos += 2;
    return true;
}

bool Lexer::readLiteral(char quote)
{
    std::size_t begin = m_pos;
    int line = m_line;
    ++m_pos;
    while (m_pos < m_src.size() && m_src[m_pos] != quote) {
        if (m_src[m_pos] == '\n')
            return fail("unterminated literal", line);
        // A backslash takes the next character along, so \" does not end a string. At the end of
        // input this may step past the size, hence the >= below.
        if (m_src[m_pos] == '\\')
            ++m_pos;
        ++m_pos;
    }
    if (m_pos >= m_src.size())
        return fail("unterminated literal", line);
    ++m_pos;
    push(TokenKind::Literal, begin, line);
    return true;
}

bool Lexer::tokenize()
{
    m_tokens.clear();
    while (m_pos < m_src.size()) {
        char c = m_src[m_pos];
        char next = m_pos + 1 < m_src.size() ? m_src[m_pos + 1] : '\0';
        if (c == '\n') {
            ++m_line;
            ++m_pos;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++m_pos;
        } else if (c == '/' && next == '/') {
            while (m_pos < m_src.size() && m_src[m_pos] != '\n')
                ++m_pos;
        } else if (c == '/' && next == '*') {
            if (!skipBlockComment())
                return false;
        } else if (c == '#' && atLineStart()) {
            skipPreprocessorLine();
        } else if (isIdentStart(c)) {
            std::size_t begin = m_pos;
            while (m_pos < m_src.size() && isIdentChar(m_src[m_pos]))
                ++m_pos;
            // Encoding prefixes (L"..", u8'..') belong to the literal that follows.
            if (m_pos < m_src.size() && (m_src[m_pos] == '"' || m_src[m_pos] == '\'')) {
                std::string prefix = m_src.substr(begin, m_pos - begin);
                if (prefix == "L" || prefix == "u" || prefix == "U" || prefix == "u8") {
                    int line = m_line;
                    if (!readLiteral(m_src[m_pos]))
                        return false;
                    // readLiteral() began its token at the quote, so the prefix is put back here:
                    // L"ab" becomes one Literal.
                    m_tokens.back().text = prefix + m_tokens.back().text;
                    m_tokens.back().line = line;
                    continue;
                }
            }
            push(TokenKind::Identifier, begin, m_line);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(next)))) {
            std::size_t begin = m_pos;
            // A sign belongs to the number only after e or E: 1.5e-3 is one token, 1-3 is three.
            while (m_pos < m_src.size()
                   && (isIdentChar(m_src[m_pos]) || m_src[m_pos] == '.' || m_src[m_pos] == '\''
                       || ((m_src[m_pos] == '+' || m_src[m_pos] == '-')
                           && (m_src[m_pos - 1] == 'e' || m_src[m_pos - 1] == 'E'))))
                ++m_pos;
            push(TokenKind::Number, begin, m_line);
        } else if (c == '"' || c == '\'') {
            if (!readLiteral(c))
                return false;
        } else {
            std::size_t begin = m_pos;
            // Other operators come out one character at a time, so the >> closing nested templates
            // gives two > tokens.
            if ((c == ':' && next == ':') || (c == '-' && next == '>'))
                m_pos += 2;
            else if (c == '.' && next == '.' && m_pos + 2 < m_src.size() && m_src[m_pos + 2] == '.')
                m_pos += 3;
            else
                ++m_pos;
            push(TokenKind::Punct, begin, m_line);
        }
    }
    m_tokens.push_back(Token { TokenKind::End, std::string(), m_line });
    return true;
}

}
