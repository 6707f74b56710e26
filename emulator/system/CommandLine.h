#ifndef NUBESKO_EMU_COMMANDLINE_H
#define NUBESKO_EMU_COMMANDLINE_H

#include <string>
#include <vector>

// The one command-line parser of the emulator, its launcher and the qcop tool.
//
// A program describes its options in a table of rows, each row the option's name, the name of
// its value (null for a flag), its help text and what it does to the program's settings. The
// same table parses the command line and prints the options' part of --help, so the manual
// cannot drift from the code: adding an option is adding one row.
//
// Long options only: "--name VALUE" and "--name=VALUE" (the value may be empty then, or start
// with "-"); a flag given "=VALUE" is a mistake. "--" ends the options. Mistakes are one line:
// "unknown option --frobnicate", "option --build needs BUILD", or "--NAME: " and the row's own
// error.
namespace CommandLine {

template <typename Settings>
struct Option
{
    const char* name;       // without the leading "--"
    const char* value;      // the value's name in the help ("FILE"); null for a flag
    const char* help;
    // Takes the value ("" for a flag); false with *error set when it does not fit.
    bool (*apply)(Settings& settings, const std::string& value, std::string* error);
};

enum class Positionals {
    None,           // every word is an option
    AfterOptions,   // the first word that is not an option ends them; it and the rest are positional
};

// One option row without its action, for the parts that do not depend on the settings' type.
struct Row
{
    const char* name;
    const char* value;
    const char* help;
};

// Finds the row of each option word and its value. Calls found(row, value) for each; stops at
// the first mistake (false, *error set).
bool parse(const std::vector<std::string>& arguments, const std::vector<Row>& rows, Positionals positionals,
           bool (*found)(void* context, size_t row, const std::string& value, std::string* error), void* context,
           std::vector<std::string>* rest, std::string* error);

// The option rows as help text: "  --name VALUE   help", the help wrapped to 79 columns.
std::string describe(const std::vector<Row>& rows);
// "  NAME   text" lines, the text wrapped like an option's help: for the other tables of a
// manual (commands, exit statuses, environment variables).
std::string describeEntry(const std::string& name, const std::string& text);
// Text wrapped to 79 columns with `indent` blanks before each line.
std::string wrap(const std::string& text, size_t indent);

template <typename Settings>
std::vector<Row> rowsOf(const std::vector<Option<Settings>>& options)
{
    std::vector<Row> rows;
    for (const Option<Settings>& option : options)
        rows.push_back({ option.name, option.value, option.help });
    return rows;
}

// Words of a line as a shell splits them: blanks separate words, '...' keeps everything
// literally, "..." keeps everything but lets a backslash escape the next character, and a
// backslash outside quotes escapes the next character. The script's lines and the window's
// commands are split by it alike.
bool splitWords(const std::string& text, std::vector<std::string>* words, std::string* error);

// A command line's failure in one line, as a front end that shows the line says it: the line,
// then the error, without the command's name where the error starts with it
// ("expect-plugin none: a plug-in object is live", not "... none: expect-plugin: a plug-in ...").
std::string failureText(const std::string& line, const std::string& error);

template <typename Settings>
bool parse(const std::vector<std::string>& arguments, const std::vector<Option<Settings>>& options,
           Positionals positionals, Settings& settings, std::vector<std::string>* rest, std::string* error)
{
    struct Context
    {
        const std::vector<Option<Settings>>* options;
        Settings* settings;
    } context { &options, &settings };
    auto found = [](void* opaque, size_t row, const std::string& value, std::string* message) {
        Context* c = static_cast<Context*>(opaque);
        return (*c->options)[row].apply(*c->settings, value, message);
    };
    return parse(arguments, rowsOf(options), positionals, found, &context, rest, error);
}

// A tool's own command line (main()'s argc and argv, the program's name left out): options
// first, then the positional words into `positional`.
template <typename Settings>
bool parseToolArguments(int argc, char** argv, const std::vector<Option<Settings>>& options, Settings& settings,
                        std::vector<std::string>* positional, std::string* error)
{
    return parse(std::vector<std::string>(argv + 1, argv + argc), options, Positionals::AfterOptions, settings,
                 positional, error);
}

template <typename Settings>
std::string describe(const std::vector<Option<Settings>>& options)
{
    return describe(rowsOf(options));
}

} // namespace CommandLine

#endif
