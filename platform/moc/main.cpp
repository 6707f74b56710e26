// nubesko-moc: generates the meta-object code for the Q_OBJECT classes of one header.
//
//   nubesko-moc [-o OUTPUT] HEADER
//
// The generated file includes HEADER by the path given here, so a build passes it absolute.
// A mistake in the header is reported as one line "HEADER:LINE: message" and exit status 1;
// nothing is written then, and an existing OUTPUT stays as it was.

#include "Generator.h"
#include "Lexer.h"
#include "Parser.h"

#include <DurableFile.h>
#include <PathParts.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A header larger than this is not something a person wrote; refuse it before reading.
constexpr std::streamoff MaxHeaderSize = 16 * 1024 * 1024;

int usage()
{
    std::cerr << "usage: nubesko-moc [-o OUTPUT] HEADER\n";
    return 1;
}

int fail(const std::string& file, const std::string& message)
{
    std::cerr << file << ": " << message << "\n";
    return 1;
}

bool readFile(const std::string& path, std::string& content, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) {
        error = "cannot determine the file's size";
        return false;
    }
    if (size > MaxHeaderSize) {
        error = "file too large for a header (" + std::to_string(size) + " bytes)";
        return false;
    }
    in.seekg(0, std::ios::beg);
    content.resize(static_cast<std::size_t>(size));
    // Bounded by MaxHeaderSize above, so it fits streamsize even where that has 32 bits.
    if (size > 0 && !in.read(&content[0], static_cast<std::streamsize>(size))) {
        error = "read error";
        return false;
    }
    return true;
}

bool writeDirect(const std::string& path, const std::string& content, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        error = std::strerror(errno);
    return ok;
}

// A file is written beside the target and renamed over it (base's DurableFile), so that a
// build interrupted here never leaves half a source file that looks up to date. Anything else
// that exists (a device such as /dev/null, a pipe) is written in place: renaming over it
// would replace it.
bool writeFile(const std::string& path, const std::string& content, std::string& error)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return writeDirect(path, content, error);
    DurableFile file;
    if (!file.open(path) || !file.write(content.data(), content.size()) || !file.commit()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    std::string output;
    std::string header;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o") {
            if (++i >= argc)
                return usage();
            output = argv[i];
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "nubesko-moc: unknown option '" << arg << "'\n";
            return usage();
        } else if (header.empty()) {
            header = arg;
        } else {
            std::cerr << "nubesko-moc: more than one header given ('" << header << "', '" << arg << "')\n";
            return usage();
        }
    }
    if (header.empty())
        return usage();
    // The path goes verbatim into an #include line.
    if (header.find_first_of("\"\\\n\r") != std::string::npos)
        return fail(header, "path cannot be written into an #include (it contains a quote, backslash or newline)");

    std::string source;
    std::string error;
    if (!readFile(header, source, error))
        return fail(header, "cannot read: " + error);

    Moc::Lexer lexer(source);
    if (!lexer.tokenize())
        return fail(header + ":" + std::to_string(lexer.errorLine()), lexer.error());
    Moc::Parser parser(lexer.tokens());
    if (!parser.parse())
        return fail(header + ":" + std::to_string(parser.errorLine()), parser.error());
    if (parser.classes().empty())
        std::cerr << header << ": warning: no Q_OBJECT class found\n";

    std::string generated = Moc::Generator(header, lastComponent(header)).generate(parser.classes());
    if (output.empty()) {
        std::cout << generated;
        std::cout.flush();
        return std::cout ? 0 : fail("nubesko-moc", "cannot write to standard output");
    }
    if (!writeFile(output, generated, error))
        return fail(output, "cannot write: " + error);
    return 0;
}
