#pragma once
// File names are bytes; Qt's strings are text. A path becomes text only to be shown or to
// seed a file dialog, and text a dialog gives back is turned into the bytes of the file it
// names, never merely encoded: a name that is not UTF-8 reads as U+FFFD and would otherwise
// name another file, or none.
#include <QString>

#include <filesystem>
#include <optional>

namespace kestrel {

class PathText {
  public:
    // The path as text, to show it or hand it to a dialog.
    static QString Shown(const std::filesystem::path& path);

    // The path a dialog's text names. Each component that reads as one existing entry of its
    // folder takes that entry's own bytes; a component no entry reads as (a new file's name)
    // is encoded as UTF-8. None when a component reads as two or more entries (names that
    // differ only in bytes that are not UTF-8): the text cannot tell which was meant.
    static std::optional<std::filesystem::path> FromChosen(const QString& text);
};

} // namespace kestrel
