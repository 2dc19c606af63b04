// Turns files into constant byte blocks of a C++ source, so the program carries them in its
// read-only data. Two forms:
//
//   embed_files OUTPUT.cpp HEADER NAMESPACE NAME=FILE...
//     Each NAME becomes `extern const std::string_view NAME` in NAMESPACE, declared in HEADER.
//   embed_files OUTPUT.cpp HEADER NAMESPACE --table FILE...
//     The files become one table, `std::span<const CarriedFile> carriedFiles()` in NAMESPACE, each
//     row the file's name (without its folder) and its bytes; HEADER declares CarriedFile (name,
//     bytes) and carriedFiles(). The list of files given here is then the only list there is.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// The file's bytes as a string literal, 32 bytes a line; nothing when it cannot be read.
std::optional<std::string> literalOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << file << ": cannot be read\n";
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string literal = "\"";
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Three-digit octal escapes: unlike \x they never swallow a following digit.
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(bytes[at]));
        literal += escape;
        if (at % 32 == 31 && at + 1 < bytes.size()) literal += "\"\n    \"";
    }
    return literal + "\"";
}

std::string baseName(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// A name is written between double quotes in the table: only names that need no escape.
bool isPlainName(const std::string& name) {
    for (const char c : name)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return !name.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: embed_files OUTPUT.cpp HEADER NAMESPACE NAME=FILE...\n"
                     "       embed_files OUTPUT.cpp HEADER NAMESPACE --table FILE...\n";
        return 2;
    }
    const std::string space = argv[3];
    const bool table = std::string(argv[4]) == "--table";
    if (table && argc < 6) {
        std::cerr << "embed_files: --table needs at least one file\n";
        return 2;
    }
    std::string out = "// Generated at build time by embed_files; edit the sources it was made from.\n";
    out += "#include \"" + std::string(argv[2]) + "\"\n\n";
    if (table) out += "#include <cstdint>\n\n";
    out += "namespace " + space + " {\nnamespace {\n";
    std::string views;
    std::string rows;
    for (int i = table ? 5 : 4; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string name, file;
        if (table) {
            file = arg;
            name = baseName(arg);
            if (!isPlainName(name)) {
                std::cerr << arg << ": a file name the table cannot hold\n";
                return 2;
            }
        } else {
            const auto eq = arg.find('=');
            if (eq == std::string::npos) {
                std::cerr << arg << ": expected NAME=FILE\n";
                return 2;
            }
            name = arg.substr(0, eq);
            file = arg.substr(eq + 1);
        }
        const std::optional<std::string> literal = literalOf(file);
        if (!literal) return 1;
        const std::string block = table ? "file" + std::to_string(i - 5) : name;
        out += "const char " + block + "Bytes[] =\n    " + *literal + ";\n";
        // The literal's size less its closing NUL.
        const std::string size = "sizeof " + block + "Bytes - 1";
        if (table)
            rows += "        {\"" + name + "\", {reinterpret_cast<const std::uint8_t*>(" + block +
                    "Bytes), " + size + "}},\n";
        else
            views += "const std::string_view " + name + "(" + block + "Bytes, " + size + ");\n";
    }
    out += "}  // namespace\n\n";
    if (table)
        out += "std::span<const CarriedFile> carriedFiles() {\n    static const CarriedFile kFiles[] = {\n" +
               rows + "    };\n    return kFiles;\n}\n";
    else
        out += views;
    out += "\n}  // namespace " + space + "\n";

    std::ofstream o(argv[1], std::ios::binary | std::ios::trunc);
    o << out;
    o.close();
    if (!o) {
        std::cerr << argv[1] << ": cannot be written\n";
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
