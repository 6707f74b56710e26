/*
 * Matches argument words against a table of option rows, lays out help text in two columns, splits
 * a line into shell-like words and phrases a failed line's error. The header's templates turn
 * typed options into plain rows and come through the untyped parse() here, which gives a callback
 * the index of the matched row. describe() builds on describeEntry(), and that on wrap(). Nothing
 * is kept between calls; parse() and splitWords() report a mistake as false with one line in
 * *error.
 */
#include "system/CommandLine.h"

namespace CommandLine {

namespace {

constexpr size_t kWidth = 79;
// Where the help text of an option or entry starts; a longer name puts it on the next line.
constexpr size_t kTextColumn = 28;

// A bare "--" is too short to count; parse() has already taken it as the end of the options.
bool isOptionWord(const std::string& word)
{
    return word.size() > 2 && word.compare(0, 2, "--") == 0;
}

} // namespace

// found() runs as each option is met, so a mistake further on leaves the earlier options applied,
// and an option given twice reaches it twice.
bool parse(const std::vector<std::string>& arguments, const std::vector<Row>& rows, Positionals positionals,
           bool (*found)(void* context, size_t row, const std::string& value, std::string* error), void* context,
           std::vector<std::string>* rest, std::string* error)
{
    size_t i = 0;
    for (; i < arguments.size(); ++i) {
        // "-h" is what everyone tries first.
        const std::string& word = arguments[i] == "-h" ? std::string("--help") : arguments[i];
        if (word == "--") {
            ++i;
            break;
        }
        if (!isOptionWord(word)) {
            // A lone "-" passes this test and counts as a positional word.
            if (word.size() > 1 && word[0] == '-') {
                *error = "unknown option " + word;
                return false;
            }
            if (positionals == Positionals::AfterOptions)
                break;
            *error = "unexpected argument " + word;
            return false;
        }
        // The first "=" divides the word: "--size=4=2" has it at 6, so the name is the 4
        // characters from 2, "size", and the value is "4=2".
        const size_t equals = word.find('=');
        const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        size_t row = 0;
        while (row < rows.size() && name != rows[row].name)
            ++row;
        if (row == rows.size()) {
            *error = "unknown option --" + name;
            return false;
        }
        std::string value;
        if (!rows[row].value) {
            if (equals != std::string::npos) {
                *error = "option --" + name + " takes no value";
                return false;
            }
        } else if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next word is taken whatever it looks like, even "--help", and stepping over it
            // keeps the loop from reading it as an option.
            value = arguments[++i];
        } else {
            *error = "option --" + name + " needs " + rows[row].value;
            return false;
        }
        if (!found(context, row, value, error)) {
            *error = "--" + name + ": " + *error;
            return false;
        }
    }
    // Here i is at the first word not used up: past "--", at the first positional, or at the end.
    // A null rest makes any word left over a mistake.
    if (rest)
        rest->assign(arguments.begin() + long(i), arguments.end());
    else if (i < arguments.size()) {
        *error = "unexpected argument " + arguments[i];
        return false;
    }
    return true;
}

// column is the length of the current output line, 0 while its indent is still unwritten. Runs of
// blanks shrink to one, newlines in the text stay, and an empty line gets no indent.
std::string wrap(const std::string& text, size_t indent)
{
    std::string out;
    size_t column = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            out += '\n';
            column = 0;
            ++at;
            continue;
        }
        size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        // With column 70 a word of 8 ends at 79 and stays, one of 9 moves down. A word too long
        // for any line is not split; the test against indent keeps it from leaving a blank line
        // before it.
        if (column > indent && column + 1 + word.size() > kWidth) {
            out += '\n';
            column = 0;
        }
        if (column == 0) {
            out.append(indent, ' ');
            column = indent;
        } else if (!word.empty()) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // A blank is used up with its word, but a newline is left for the next pass to copy.
        at = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

std::string describeEntry(const std::string& name, const std::string& text)
{
    std::string line = "  " + name;
    // At least two blanks must part name and text: a name of 24 characters still fits, one of 25
    // puts the text on the next line.
    if (line.size() + 2 > kTextColumn)
        return line + "\n" + wrap(text, kTextColumn);
    line.append(kTextColumn - line.size(), ' ');
    std::string body = wrap(text, kTextColumn);
    // The name and its padding already fill the first line's indent, so that much is cut from the
    // wrapped text.
    return line + body.substr(kTextColumn);
}

std::string describe(const std::vector<Row>& rows)
{
    std::string out;
    for (const Row& row : rows)
        out += describeEntry(std::string("--") + row.name + (row.value ? std::string(" ") + row.value : ""), row.help);
    return out;
}

} // namespace CommandLine

// Quoted and bare pieces that touch form one word: a'b c'"d" gives "ab cd". Words are appended to
// *words, and those before a mistake stay there on false.
bool CommandLine::splitWords(const std::string& text, std::vector<std::string>* words, std::string* error)
{
    std::string word;
    // Tells an empty quoted word from no word at all: '' adds an empty word, a run of blanks adds
    // none.
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words->push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            size_t end = text.find('\'', i + 1);
            if (end == std::string::npos) {
                *error = "unterminated ' quote";
                return false;
            }
            word += text.substr(i + 1, end - i - 1);
            inWord = true;
            i = end;
        } else if (c == '"') {
            inWord = true;
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                // The backslash is dropped and the next character taken as it is, so \" does not
                // close the quote.
                if (text[j] == '\\' && j + 1 < text.size())
                    ++j;
                word += text[j];
            }
            if (j >= text.size()) {
                *error = "unterminated \" quote";
                return false;
            }
            i = j;
        } else if (c == '\\') {
            if (i + 1 >= text.size()) {
                *error = "a backslash ends the line";
                return false;
            }
            word += text[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words->push_back(word);
    return true;
}

std::string CommandLine::failureText(const std::string& line, const std::string& error)
{
    const size_t start = line.find_first_not_of(" \t");
    // A blank line has no name, so its error is kept whole. For a line of one word end is npos,
    // and substr() takes everything from start.
    const size_t end = start == std::string::npos ? start : line.find_first_of(" \t", start);
    const std::string name = start == std::string::npos ? std::string() : line.substr(start, end - start);
    const std::string prefix = name + ": ";
    if (!name.empty() && error.compare(0, prefix.size(), prefix) == 0)
        return line + ": " + error.substr(prefix.size());
    return line + ": " + error;
}
