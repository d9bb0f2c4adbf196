/*
 * Reads and writes one INI-style file by loading it whole into a list of lines on every call, then
 * searching the lines for the section header and the key. A write rewrites the whole list to a
 * temporary file beside the original and renames it over the original. The line-ending style of
 * the first line is used for every written line. Section and key searches take the first match, so
 * a duplicate section or key later in the file is never read or changed.
 */
#include "settings/IniFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

namespace kestrel {
namespace {

// Text holds the file's lines without their endings; Crlf records whether the first line ended in
// "\r\n", and Store writes that ending after every line.
struct Lines {
    std::vector<std::string> Text;
    bool Crlf = false;
};

// Only spaces and tabs count as blanks; any other whitespace stays.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Case is folded for ASCII letters only; the bytes of any other character must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

std::optional<Lines> Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Three particular leading bytes, when the file starts with them, are removed before the text
    // is split into lines.
    if (all.compare(0, 3, "\xEF\xBB\xBF") == 0)
        all.erase(0, 3);
    Lines lines;
    size_t start = 0;
    // A final "\n" opens no empty line, because the loop stops once start reaches the end:
    // "a\nb\n" and "a\nb" both give two lines, and an empty file gives none.
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            if (lines.Text.empty())
                lines.Crlf = true;
        }
        lines.Text.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    // Text after the first "]" is ignored, so "[ Main ] x" names Main, and a line with "[" but no
    // "]" is not a header.
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view Key;
    std::string_view Value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
        return std::nullopt;
    // The split is at the first "=", so the value may hold more of them: "a=b=c" has key a and
    // value b=c. A line without "=" is no key.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

std::string_view Unquote(std::string_view v) {
    // Only a matching pair is removed: 'x' and "x" both give x, while "x' and a lone quote stay as
    // they are.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// Index of the section's header line, or none.
std::optional<size_t> FindSection(const Lines& lines, std::string_view section) {
    for (size_t i = 0; i < lines.Text.size(); ++i) {
        const auto name = SectionOf(lines.Text[i]);
        if (name && SameName(*name, section))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> Lookup(const std::filesystem::path& path, std::string_view section,
                                  std::string_view key) {
    const auto lines = Load(path);
    if (!lines)
        return std::nullopt;
    const auto header = FindSection(*lines, section);
    if (!header)
        return std::nullopt;
    // The search stops at the next header, so a key of the same name in a later section is not
    // found.
    for (size_t i = *header + 1; i < lines->Text.size(); ++i) {
        if (SectionOf(lines->Text[i]))
            break;
        const auto entry = KeyOf(lines->Text[i]);
        if (entry && SameName(entry->Key, key))
            return std::string(Unquote(entry->Value));
    }
    return std::nullopt;
}

bool Store(const std::filesystem::path& path, const Lines& lines) {
    std::filesystem::path temp = path;
    // The temporary file is the target's name with ".new" added, in the same folder as the target.
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        const char* eol = lines.Crlf ? "\r\n" : "\n";
        // Every line, the last one included, gets a line ending.
        for (const auto& line : lines.Text)
            out << line << eol;
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    // When the rename fails, the temporary file is removed and the old file is left as it was.
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace

bool IniFile::Exists() const {
    std::error_code ec;
    return std::filesystem::is_regular_file(path_, ec);
}

std::string IniFile::Read(std::string_view section, std::string_view key) const {
    return CutToUtf16Units(ReadWhole(section, key), kReadLimit);
}

std::string IniFile::ReadWhole(std::string_view section, std::string_view key) const {
    return Lookup(path_, section, key).value_or(std::string());
}

bool IniFile::Write(std::string_view section, std::string_view key, std::string_view value) const {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty())
        return false;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;

    // A missing or unreadable file starts as an empty list that is written with "\n" endings.
    Lines lines = Load(path_).value_or(Lines{});
    // Lines that end the file without text are dropped, so that appending stays tidy.
    while (!lines.Text.empty() && Trim(lines.Text.back()).empty())
        lines.Text.pop_back();

    // The value is stored as given, but a read trims it and strips one pair of matching quotes, so
    // blanks around it and such quotes do not survive a round trip.
    std::string entry = std::string(key) + "=" + std::string(value);
    const auto header = FindSection(lines, section);
    if (!header) {
        lines.Text.push_back("[" + std::string(section) + "]");
        lines.Text.push_back(std::move(entry));
        return Store(path_, lines);
    }
    // insertAt ends up just after the last non-blank line of the section, so blank lines before
    // the next header stay after the new key. In "[A]", "x=1", "", "[B]", a new key for A goes in
    // at index 2.
    size_t insertAt = *header + 1;
    for (size_t i = *header + 1; i < lines.Text.size(); ++i) {
        if (SectionOf(lines.Text[i]))
            break;
        const auto existing = KeyOf(lines.Text[i]);
        if (existing && SameName(existing->Key, key)) {
            // The line is there already: writing the file again would change nothing but
            // cost a rename, which the file system may make wait for the disk.
            if (lines.Text[i] == entry)
                return true;
            // The check above compares whole lines, so a line that differs only in spacing, such
            // as "x = 1" for "x=1", is replaced in this form.
            lines.Text[i] = std::move(entry);
            return Store(path_, lines);
        }
        if (!Trim(lines.Text[i]).empty())
            insertAt = i + 1;
    }
    lines.Text.insert(lines.Text.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
    return Store(path_, lines);
}

// A lead byte from 0xF0 up counts as a four-byte character taking two UTF-16 units, one from 0xE0
// as three bytes and one from 0xC0 as two, each taking one unit; any other byte counts as one byte
// and one unit. With units 3, "ab" followed by a four-byte character gives "ab", because the pair
// would need units 3 and 4.
std::string IniFile::CutToUtf16Units(std::string_view text, size_t units) {
    size_t used = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t bytes = 1;
        if (lead >= 0xF0)
            bytes = 4;
        else if (lead >= 0xE0)
            bytes = 3;
        else if (lead >= 0xC0)
            bytes = 2;
        const size_t need = bytes == 4 ? 2 : 1; // outside the basic plane: a surrogate pair
        if (used + need > units)
            break;
        used += need;
        i += bytes;
    }
    // A lead byte near the end may claim more bytes than remain, leaving i past the end; the min
    // keeps substr within the text.
    return std::string(text.substr(0, std::min(i, text.size())));
}

} // namespace kestrel
